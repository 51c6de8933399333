// The handle of the conduit's own module, kept by DllMain. The arrow bitmaps
// and the configuration dialog are loaded through it; auto-repair takes a
// handle of its own for the embedded images (LoadLibraryA of the conduit's
// file, desktop/image_repair.cpp).
#pragma once

#include "platform/win_module.h"

extern HINSTANCE moduleInstance;
