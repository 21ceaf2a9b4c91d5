// Crops any bytes through the module's code, by the contract's reading, against the
// whole-image crop (crop_check.h).
#include "fuzz/crop_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return zoro::fuzz::CheckCrop(data, size, zoro::Reading::kContract);
}
