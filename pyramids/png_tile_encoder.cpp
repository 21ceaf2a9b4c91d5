// PNG tiles through libspng: 8-bit RGB, or RGBA with alpha. Each row is filtered by Sub and
// deflated at level 1 with runs alone (Z_RLE): on the 8000 x 6000 benchmark picture this
// takes half the time of libspng's defaults (adaptive filters, level 6) and makes files a
// tenth smaller than unfiltered ones.
#include <spng.h>

#include <cstdlib>
#include <memory>

#include "pyramids/tile_codecs.h"

namespace zoro {

namespace {

// Deleter for the unique_ptr below, so the encoder context is released by spng_ctx_free on every
// return from Write, early ones included.
struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

class PngTiles final : public TileEncoder {
  public:
    const char* Extension() const noexcept override { return "png"; }

    // Packs the tile's rows into one interleaved 8-bit buffer, 3 bytes a pixel or 4 with alpha,
    // then encodes the buffer in memory and writes the PNG to the stream in one call. A 256 x 256
    // tile with alpha takes 4 x 256 x 256 = 262144 bytes. Returns false on an allocation failure,
    // an encoder error or a short write.
    bool Write(const TileView& tile, bool alpha, Stream* stream) const noexcept override {
        const std::size_t channels = alpha ? 4 : 3;
        const auto width = static_cast<std::size_t>(tile.width);
        const std::size_t bytes = channels * width * static_cast<std::size_t>(tile.height);
        OwnedArray<std::uint8_t> image = AllocateOwned<std::uint8_t>(bytes);
        OwnedArray<Pixel> row = AllocateOwned<Pixel>(width);
        std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(SPNG_CTX_ENCODER));
        // All three are made before any work, so a failed allocation returns before anything
        // reaches the stream.
        if (image == nullptr || row == nullptr || context == nullptr) {
            return false;
        }
        std::uint8_t* to = image.get();
        for (std::int32_t j = 0; j < tile.height; ++j) {
            TileRow(tile, j, row.get());
            for (std::size_t x = 0; x < width; ++x, to += channels) {
                const Pixel& p = row[x];
                to[0] = p.red;
                to[1] = p.green;
                to[2] = p.blue;
                if (alpha) {
                    to[3] = p.alpha;
                }
            }
        }
        spng_ihdr header{};
        header.width = static_cast<std::uint32_t>(tile.width);
        header.height = static_cast<std::uint32_t>(tile.height);
        header.bit_depth = 8;
        header.color_type = static_cast<std::uint8_t>(alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA
                                                            : SPNG_COLOR_TYPE_TRUECOLOR);
        constexpr int kRunsAlone = 3;  // zlib's Z_RLE
        // Encoding to a buffer leaves the stream untouched until the whole PNG exists. The header
        // must be set before spng_encode_image, and SPNG_ENCODE_FINALIZE completes the file in
        // that one call.
        if (spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1) != 0 ||
            spng_set_option(context.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB) != 0 ||
            spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, 1) != 0 ||
            spng_set_option(context.get(), SPNG_IMG_COMPRESSION_STRATEGY, kRunsAlone) != 0 ||
            spng_set_ihdr(context.get(), &header) != 0 ||
            spng_encode_image(context.get(), image.get(), bytes, SPNG_FMT_PNG,
                              SPNG_ENCODE_FINALIZE) != 0) {
            return false;
        }
        std::size_t size = 0;
        int error = 0;
        // libspng hands the buffer over to the caller, who must free it; it is released below
        // whether or not the write succeeded.
        void* png = spng_get_png_buffer(context.get(), &size, &error);
        const bool written =
            png != nullptr && error == 0 && WriteItems(png, 1, size, stream) == size;
        std::free(png);
        return written;
    }
};

}  // namespace

std::unique_ptr<const TileEncoder> codecs::PngTileEncoder() {
    return std::make_unique<PngTiles>();
}

}  // namespace zoro
