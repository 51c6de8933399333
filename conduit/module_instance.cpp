// The module handle that the renderer and the configuration dialog load the
// module's resources through.
#include "conduit/module_instance.h"

HINSTANCE moduleInstance = nullptr;
