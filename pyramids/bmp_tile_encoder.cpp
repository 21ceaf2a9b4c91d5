/*
 * Encodes one tile as an uncompressed BMP, 32-bit with alpha or 24-bit without, by packing every
 * row into one buffer and writing it after the preamble. TileRow gives the same padded row as
 * Pixels for encoders that need them, and BmpTileEncoder hands out one shared instance.
 */
#include <algorithm>

#include "bmp/bmp_writer.h"
#include "bmp/row_layouts.h"
#include "image/bitmap_format.h"
#include "pyramids/tile_encoder.h"

namespace zoro {

namespace {

class BmpTiles final : public TileEncoder {
  public:
    const char* Extension() const noexcept override { return "bmp"; }

    // The rows packed into one block, bottom first, and written at once: a block that large
    // goes to the file without passing through the stream's buffer.
    bool Write(const TileView& tile, bool alpha, Stream* stream) const noexcept override {
        BitmapFormat format;
        format.width = tile.width;
        format.height = tile.height;
        format.depth = alpha ? 32 : 24;
        const auto rowBytes = static_cast<std::size_t>(format.RowBytes());
        const auto height = static_cast<std::size_t>(tile.height);
        OwnedArray<std::uint8_t> rows = AllocateOwned<std::uint8_t>(rowBytes * height);
        OwnedArray<Pixel> background = AllocateOwned<Pixel>(static_cast<std::size_t>(tile.width));
        if (rows == nullptr || background == nullptr || !WritePreamble(stream, format)) {
            return false;
        }
        std::fill(background.get(), background.get() + tile.width, tile.background);
        const auto pack = alpha ? PackBgra : PackBgr;
        const std::size_t pixelBytes = alpha ? 4 : 3;
        for (std::int32_t j = 0; j < tile.height; ++j) {
            // BMP rows run bottom first: with a height of 4, row j = 0 lands at offset 3 *
            // rowBytes.
            std::uint8_t* row = rows.get() + (height - 1 - static_cast<std::size_t>(j)) * rowBytes;
            // Rows at or past rect.height hold no picture. Other rows take rect.width source
            // pixels, for example 100 of a 256-wide tile, and 156 background pixels follow.
            const std::int32_t picture = j < tile.rect.height ? tile.rect.width : 0;
            if (picture > 0) {
                pack(tile.rows[j], picture, row);
            }
            pack(background.get(), tile.width - picture,
                 row + pixelBytes * static_cast<std::size_t>(picture));
            // Bytes between the packed pixels and rowBytes are zeroed so that the row padding is
            // defined.
            std::fill(row + pixelBytes * static_cast<std::size_t>(tile.width), row + rowBytes, 0);
        }
        return WriteItems(rows.get(), rowBytes * height, 1, stream) == 1;
    }
};

}  // namespace

void TileRow(const TileView& tile, std::int32_t j, Pixel* out) noexcept {
    std::int32_t x = 0;
    if (j < tile.rect.height) {
        std::copy(tile.rows[j], tile.rows[j] + tile.rect.width, out);
        x = tile.rect.width;
    }
    // For rows past the picture, x stays 0 and the whole row is background.
    std::fill(out + x, out + tile.width, tile.background);
}

const TileEncoder& BmpTileEncoder() noexcept {
    static const BmpTiles encoder;
    return encoder;
}

}  // namespace zoro
