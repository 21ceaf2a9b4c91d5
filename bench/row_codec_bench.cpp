// The public row codecs one call at a time, as a host that decodes row by row calls them:
// a short row shows what a call costs beside its pixels, a long one the pixels themselves.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "image/bitmap_image.h"

namespace zoro {
namespace {

using Decoder = bool (BitmapImage::*)(const std::uint8_t*, std::int32_t, std::int32_t);

void DecodeRows(benchmark::State& state, std::int32_t depth, Decoder decode, std::int32_t width) {
    BitmapImage image;
    if (!image.ChangeDepth(depth) || !image.Resize(width, 1)) {
        state.SkipWithError("the image could not be made");
        return;
    }
    std::vector<std::uint8_t> bytes((static_cast<std::size_t>(width) * 32 + 7) / 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    const auto size = static_cast<std::int32_t>(bytes.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize((image.*decode)(bytes.data(), size, 0));
    }
    state.SetItemsProcessed(state.iterations() * width);
}

}  // namespace

void RegisterRowCodecBenchmarks() {
    const struct {
        std::int32_t depth;
        Decoder decode;
    } decoders[] = {{1, &BitmapImage::DecodeRow1},
                    {4, &BitmapImage::DecodeRow4},
                    {8, &BitmapImage::DecodeRow8}};
    for (const auto& decoder : decoders) {
        for (std::int32_t width : {64, 8000}) {
            benchmark::RegisterBenchmark(("DecodeRow/" + std::to_string(decoder.depth) + "bit/" +
                                          std::to_string(width) + "px")
                                             .c_str(),
                                         DecodeRows, decoder.depth, decoder.decode, width);
        }
    }
}

}  // namespace zoro
