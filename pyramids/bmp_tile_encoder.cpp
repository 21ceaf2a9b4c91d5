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
        format.width = tile.rect.width;
        format.height = tile.rect.height;
        format.depth = alpha ? 32 : 24;
        const auto rowBytes = static_cast<std::size_t>(format.RowBytes());
        OwnedArray<std::uint8_t> row = AllocateOwned<std::uint8_t>(rowBytes);
        if (row == nullptr || !WritePreamble(stream, format)) {
            return false;
        }
        std::fill(row.get(), row.get() + rowBytes, 0);  // the padding
        for (std::int32_t j = tile.rect.height - 1; j >= 0; --j) {
            if (alpha) {
                PackBgra(tile.rows[j], tile.rect.width, row.get());
            } else {
                PackBgr(tile.rows[j], tile.rect.width, row.get());
            }
            if (WriteItems(row.get(), rowBytes, 1, stream) != 1) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

const TileEncoder& BmpTileEncoder() noexcept {
    static const BmpTiles encoder;
    return encoder;
}

}  // namespace zoro
