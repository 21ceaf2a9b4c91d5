// Loads the crop module the way a host application does, and finds its export.
#pragma once

#include <string>

#include "export/bmp_crop.h"

namespace zoro {

using CropFunction = decltype(&BMPCrop);

// Loads the module from `modulePath`, or when that is empty by its file name through the
// system's library search, in which bmptool's run path points at the module beside it
// (build tree) or in the library folder of its prefix (installed); those two places are
// also tried directly. Returns its BMPCrop, or null with `error` saying why. The module
// stays loaded until the process ends.
CropFunction LoadCropFunction(const std::string& modulePath, std::string& error);

}  // namespace zoro
