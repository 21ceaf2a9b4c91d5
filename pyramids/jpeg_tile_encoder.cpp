// JPEG tiles through TurboJPEG: baseline, 4:2:0, at the quality asked; JPEG has no alpha.
#include <turbojpeg.h>

#include <cstddef>
#include <cstdint>

#include "pyramids/tile_codecs.h"

namespace zoro {

namespace {

// The pixels from one row of an unpadded tile to the next, where every row is that far
// from the one before; 0 otherwise.
std::size_t Pitch(const TileView& tile) {
    if (tile.rect.width != tile.width || tile.rect.height != tile.height) {
        return 0;
    }
    const std::ptrdiff_t pitch = tile.height > 1 ? tile.rows[1] - tile.rows[0] : tile.width;
    if (pitch < tile.width || pitch > INT32_MAX / 4) {
        return 0;
    }
    for (std::int32_t j = 2; j < tile.height; ++j) {
        if (tile.rows[j] - tile.rows[j - 1] != pitch) {
            return 0;
        }
    }
    return static_cast<std::size_t>(pitch);
}

class JpegTiles final : public TileEncoder {
  public:
    explicit JpegTiles(std::int32_t quality) : quality_(quality) {}

    const char* Extension() const noexcept override { return "jpeg"; }

    bool Write(const TileView& tile, bool, Stream* stream) const noexcept override {
        // A Pixel is blue, green, red and a fourth byte: TurboJPEG's BGRX. Rows evenly
        // apart, as a band or a queued tile holds them, are compressed where they lie.
        const std::size_t pitch = Pitch(tile);
        OwnedArray<Pixel> image;
        if (pitch == 0) {
            const auto width = static_cast<std::size_t>(tile.width);
            image = AllocateOwned<Pixel>(width * static_cast<std::size_t>(tile.height));
            if (image == nullptr) {
                return false;
            }
            for (std::int32_t j = 0; j < tile.height; ++j) {
                TileRow(tile, j, image.get() + static_cast<std::size_t>(j) * width);
            }
        }
        tjhandle handle = tjInitCompress();
        if (handle == nullptr) {
            return false;
        }
        const Pixel* first = pitch == 0 ? image.get() : tile.rows[0];
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        const bool made =
            tjCompress2(handle, reinterpret_cast<const unsigned char*>(first), tile.width,
                        static_cast<int>(sizeof(Pixel) * (pitch == 0 ? 0 : pitch)), tile.height,
                        TJPF_BGRX, &jpeg, &size, TJSAMP_420, quality_, 0) == 0;
        const bool written = made && WriteItems(jpeg, 1, size, stream) == size;
        tjFree(jpeg);
        tjDestroy(handle);
        return written;
    }

  private:
    std::int32_t quality_;
};

}  // namespace

std::unique_ptr<const TileEncoder> codecs::JpegTileEncoder(std::int32_t quality) {
    return std::make_unique<JpegTiles>(quality);
}

}  // namespace zoro
