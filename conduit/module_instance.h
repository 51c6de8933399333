// The handle of the conduit's own module, kept by DllMain. The arrow bitmaps,
// the embedded images and the configuration dialog are loaded through it.
#pragma once

#include "platform/win_module.h"

extern HINSTANCE moduleInstance;
