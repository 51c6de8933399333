// The module handle shared by everything that loads the module's resources.
#include "conduit/module_instance.h"

HINSTANCE moduleInstance = nullptr;
