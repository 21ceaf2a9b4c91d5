// Drives the region engine with several requests at once against each request alone.
// Input: the reading (one byte), then four requests of width, height (one byte each), left
// and top (two bytes each, signed) and edge rule (one byte), then the source file. Each
// file the pass writes must be byte for byte the one its request writes alone, a request
// cut at the edge that of the crop of its cut rectangle, and a memory request the same
// pixels as the file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "image/bitmap_image.h"
#include "regions/crop_bitmap.h"
#include "regions/region_engine.h"

namespace {

using namespace zoro;

constexpr int kRequests = 4;

std::u16string Wide(const char* path) {
    return std::u16string(path, path + std::strlen(path));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFile source("regions-source.bmp");
    static const fuzz::ScratchFile alone("regions-alone.bmp");
    static const fuzz::ScratchFile outputs[kRequests] = {
        fuzz::ScratchFile("regions-0.bmp"), fuzz::ScratchFile("regions-1.bmp"),
        fuzz::ScratchFile("regions-2.bmp"), fuzz::ScratchFile("regions-3.bmp")};

    fuzz::Parameters parameters(data, size);
    RegionOptions options;
    options.reading = parameters.Take(1) % 2 == 0 ? Reading::kFull : Reading::kContract;
    RegionRequest requests[kRequests + 1];
    for (RegionRequest& r : requests) {
        r.width = static_cast<std::int32_t>(parameters.Take(1) % 24) + 1;
        r.height = static_cast<std::int32_t>(parameters.Take(1) % 24) + 1;
        r.left = static_cast<std::int16_t>(parameters.Take(2));
        r.top = static_cast<std::int16_t>(parameters.Take(2));
        r.edges = parameters.Take(1) % 2 == 0 ? EdgeRule::kRepeat : EdgeRule::kCut;
    }
    if (fuzz::DeclaresMoreThan(parameters.Rest(), parameters.RestSize(), 1 << 20)) {
        return 0;
    }
    source.Write(parameters.Rest(), parameters.RestSize());
    for (int i = 0; i < kRequests; ++i) {
        requests[i].path = outputs[i].Path();
    }
    // The last request to memory, with the first one's rectangle and rule.
    RegionRequest& memory = requests[kRequests];
    memory = requests[0];
    memory.path = nullptr;
    memory.layout = PixelLayout::kBgr;
    memory.stride = 3 * std::int64_t{memory.width};
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(memory.stride * memory.height));
    memory.pixels = pixels.data();

    RegionOutcome outcomes[kRequests + 1];
    CutRegions(source.Path(), requests, outcomes, kRequests + 1, options);
    for (int i = 0; i < kRequests; ++i) {
        const RegionOutcome& got = outcomes[i];
        ZORO_FUZZ_CHECK(got.status == outcomes[kRequests].status || i != 0);
        if (got.status != RegionStatus::kDone) {
            ZORO_FUZZ_CHECK(got.status == RegionStatus::kSourceRefused ||
                            got.status == RegionStatus::kOutside);
            continue;
        }
        // Alone: the crop of the rectangle as made, which a cut one has moved inside.
        const RegionRequest& r = requests[i];
        const std::int32_t left = r.edges == EdgeRule::kCut ? std::max(r.left, 0) : r.left;
        const std::int32_t top = r.edges == EdgeRule::kCut ? std::max(r.top, 0) : r.top;
        CropBitmapFile(Wide(source.Path()).c_str(), Wide(alone.Path()).c_str(), got.width,
                       got.height, left, top, options.reading);
        const std::string file = fuzz::ReadAll(outputs[i].Path());
        ZORO_FUZZ_CHECK(file == fuzz::ReadAll(alone.Path()));
        if (i == 0) {
            // The file's rows, bottom first and padded, hold the memory's rows.
            const std::size_t rowBytes = (3 * static_cast<std::size_t>(got.width) + 3) / 4 * 4;
            for (std::int32_t y = 0; y < got.height; ++y) {
                const std::size_t at = 54 + rowBytes * static_cast<std::size_t>(got.height - 1 - y);
                ZORO_FUZZ_CHECK(
                    std::memcmp(file.data() + at,
                                pixels.data() + static_cast<std::size_t>(y) *
                                                    static_cast<std::size_t>(memory.stride),
                                3 * static_cast<std::size_t>(got.width)) == 0);
            }
        }
    }
    return 0;
}
