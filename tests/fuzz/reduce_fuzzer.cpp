// Drives reduced reads against the whole-picture reduction. Input: the reading (one byte),
// then three requests of width, height (one byte each), left and top (one byte each,
// signed), edge rule (one byte) and cells (three bytes: a factor from 1 to 16, or, when the
// first byte's top bit is set, cells of unequal size as wide and high as the next two
// bytes say), then the source file. Every request goes to memory in one pass; each must
// hold the means of its cells of the rectangle the loaded picture gives.
#include <cstdint>
#include <vector>

#include "bmp/source_judgement.h"
#include "fuzz/fuzz_support.h"
#include "image/bitmap_image.h"
#include "regions/region_engine.h"
#include "support/reference_reduction.h"

namespace {

using namespace zoro;

constexpr int kRequests = 3;

EdgeRule RuleOf(std::uint32_t byte) {
    return byte % 3 == 0 ? EdgeRule::kRepeat : byte % 3 == 1 ? EdgeRule::kZeros : EdgeRule::kCut;
}

// The request's cells, and the reference's arguments for them.
void TakeCells(fuzz::Parameters& parameters, RegionRequest& r) {
    const std::uint32_t kind = parameters.Take(1);
    const std::uint32_t wide = parameters.Take(1);
    const std::uint32_t high = parameters.Take(1);
    if ((kind & 0x80) != 0) {
        r.reduction.width = static_cast<std::int32_t>(wide % 40) + 1;
        r.reduction.height = static_cast<std::int32_t>(high % 40) + 1;
    } else {
        r.reduction.factor = static_cast<std::int32_t>(kind % 16) + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFile source("reduce-source.bmp");

    fuzz::Parameters parameters(data, size);
    RegionOptions options;
    options.reading = parameters.Take(1) % 2 == 0 ? Reading::kFull : Reading::kContract;
    RegionRequest requests[kRequests];
    std::vector<std::uint8_t> memory[kRequests];
    for (int i = 0; i < kRequests; ++i) {
        RegionRequest& r = requests[i];
        r.width = static_cast<std::int32_t>(parameters.Take(1) % 40) + 1;
        r.height = static_cast<std::int32_t>(parameters.Take(1) % 40) + 1;
        r.left = static_cast<std::int8_t>(parameters.Take(1));
        r.top = static_cast<std::int8_t>(parameters.Take(1));
        r.edges = RuleOf(parameters.Take(1));
        TakeCells(parameters, r);
        // Room for the uncut rectangle at its largest output, which is the rectangle itself.
        r.layout = PixelLayout::kBgra;
        r.stride = 4 * std::int64_t{r.width};
        memory[i].assign(static_cast<std::size_t>(r.stride * r.height), 0);
        r.pixels = memory[i].data();
    }
    if (fuzz::DeclaresMoreThan(parameters.Rest(), parameters.RestSize(), 1 << 16)) {
        return 0;
    }
    source.Write(parameters.Rest(), parameters.RestSize());
    RegionOutcome outcomes[kRequests];
    CutRegions(source.Path(), requests, outcomes, kRequests, options);

    BitmapImage picture;
    const bool loaded = picture.LoadFromFile(source.Path(), options.reading);
    const bool alpha = HasOwnAlpha(JudgedSource(source.Path(), options.reading).Format());
    for (int i = 0; i < kRequests; ++i) {
        const RegionRequest& r = requests[i];
        const RegionOutcome& got = outcomes[i];
        if (got.status != RegionStatus::kDone) {
            ZORO_FUZZ_CHECK(got.status == RegionStatus::kSourceRefused ||
                            got.status == RegionStatus::kOutside ||
                            got.status == RegionStatus::kInvalid);
            continue;
        }
        ZORO_FUZZ_CHECK(loaded);
        const ReferencePicture want = ReferenceReduction(
            ReferenceRectangle(picture, r.width, r.height, r.left, r.top, r.edges, alpha),
            r.reduction.factor, r.reduction.width, r.reduction.height);
        ZORO_FUZZ_CHECK(got.width == want.width && got.height == want.height);
        for (std::int32_t y = 0; y < want.height; ++y) {
            for (std::int32_t x = 0; x < want.width; ++x) {
                const Pixel& p = want.pixels[static_cast<std::size_t>(y * want.width + x)];
                const std::uint8_t* at = memory[i].data() + y * r.stride + 4 * x;
                ZORO_FUZZ_CHECK(at[0] == p.blue && at[1] == p.green && at[2] == p.red &&
                                at[3] == p.alpha);
            }
        }
    }
    return 0;
}
