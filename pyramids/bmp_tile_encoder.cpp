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

    bool Write(const TileView& tile, bool alpha, Stream* stream) const noexcept override {
        BitmapFormat format;
        format.width = tile.width;
        format.height = tile.height;
        format.depth = alpha ? 32 : 24;
        const auto rowBytes = static_cast<std::size_t>(format.RowBytes());
        OwnedArray<std::uint8_t> row = AllocateOwned<std::uint8_t>(rowBytes);
        OwnedArray<Pixel> pixels = AllocateOwned<Pixel>(static_cast<std::size_t>(tile.width));
        if (row == nullptr || pixels == nullptr || !WritePreamble(stream, format)) {
            return false;
        }
        std::fill(row.get(), row.get() + rowBytes, 0);  // the padding
        for (std::int32_t j = tile.height - 1; j >= 0; --j) {
            TileRow(tile, j, pixels.get());
            if (alpha) {
                PackBgra(pixels.get(), tile.width, row.get());
            } else {
                PackBgr(pixels.get(), tile.width, row.get());
            }
            if (WriteItems(row.get(), rowBytes, 1, stream) != 1) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

void TileRow(const TileView& tile, std::int32_t j, Pixel* out) noexcept {
    std::int32_t x = 0;
    if (j < tile.rect.height) {
        std::copy(tile.rows[j], tile.rows[j] + tile.rect.width, out);
        x = tile.rect.width;
    }
    std::fill(out + x, out + tile.width, tile.background);
}

const TileEncoder& BmpTileEncoder() noexcept {
    static const BmpTiles encoder;
    return encoder;
}

}  // namespace zoro
