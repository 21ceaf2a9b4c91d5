// The crop behind the export, in process, out of sources of three depths: the centre quarter
// of the picture at every size (at the full size the comparison's 4000 x 3000 at left 2000,
// top 1500), counted in source pixels per second; and, of the full-size picture, one pixel
// and a full-width band of half the rows, in time alone, since what they cost depends on
// how little of the source a crop can get away with reading.
#include <string>

#include "bench/bench_files.h"
#include "regions/crop_bitmap.h"

namespace zoro {
namespace {

struct Rectangle {
    std::int32_t width;
    std::int32_t height;
    std::int32_t left;
    std::int32_t top;
};

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

void Crop(benchmark::State& state, std::int32_t depth, PictureSize size, Rectangle rect,
          bool countPixels) {
    const std::string file = PictureFile(depth, size.width, size.height);
    if (file.empty()) {
        state.SkipWithError("the picture file could not be written");
        return;
    }
    const std::u16string source = Wide(file);
    const std::string output = BenchFolder() + "/cropped.bmp";
    const std::u16string destination = Wide(output);
    for (auto _ : state) {
        RemoveUntimed(state, output);
        CropBitmapFile(source.c_str(), destination.c_str(), rect.width, rect.height, rect.left,
                       rect.top);
    }
    if (countPixels) {
        CountPixels(state, size);
    }
}

}  // namespace

void RegisterCropBenchmarks() {
    constexpr std::int32_t kDepths[] = {8, 16, 24};
    for (PictureSize size : kSizes) {
        const Rectangle quarter{size.width / 2, size.height / 2, size.width / 4, size.height / 4};
        for (std::int32_t depth : kDepths) {
            RegisterTimed("Crop/" + std::to_string(depth) + "bit/" + SizeName(size), Crop, depth,
                          size, quarter, true);
        }
    }
    const PictureSize size = kFullSize;
    const Rectangle pixel{1, 1, size.width / 2, size.height / 2};
    const Rectangle band{size.width, size.height / 2, 0, size.height / 4};
    for (std::int32_t depth : kDepths) {
        const std::string suffix = "/" + std::to_string(depth) + "bit/" + SizeName(size);
        RegisterTimed("Crop1x1" + suffix, Crop, depth, size, pixel, false);
        RegisterTimed("CropBand" + std::to_string(band.height) + "Rows" + suffix, Crop, depth, size,
                      band, false);
    }
}

}  // namespace zoro
