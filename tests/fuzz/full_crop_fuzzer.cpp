// Crops any bytes by the full reading: the streaming crop of top-down, run-length, OS/2
// and masked files against the whole-image crop (crop_check.h).
#include "fuzz/crop_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return zoro::fuzz::CheckCrop(data, size, zoro::Reading::kFull);
}
