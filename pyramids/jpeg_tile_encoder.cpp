// JPEG tiles through TurboJPEG: baseline, 4:2:0, at the quality asked; JPEG has no alpha.
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

#include "pyramids/tile_codecs.h"

namespace zoro {

namespace {

class JpegTiles final : public TileEncoder {
  public:
    explicit JpegTiles(std::int32_t quality) : quality_(quality) {}

    const char* Extension() const noexcept override { return "jpeg"; }

    bool Write(const TileView& tile, bool, Stream* stream) const noexcept override {
        // A Pixel is blue, green, red and a fourth byte: TurboJPEG's BGRX.
        const auto width = static_cast<std::size_t>(tile.width);
        OwnedArray<Pixel> image =
            AllocateOwned<Pixel>(width * static_cast<std::size_t>(tile.height));
        tjhandle handle = tjInitCompress();
        if (image == nullptr || handle == nullptr) {
            if (handle != nullptr) {
                tjDestroy(handle);
            }
            return false;
        }
        for (std::int32_t j = 0; j < tile.height; ++j) {
            TileRow(tile, j, image.get() + static_cast<std::size_t>(j) * width);
        }
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        const bool made =
            tjCompress2(handle, reinterpret_cast<const unsigned char*>(image.get()), tile.width, 0,
                        tile.height, TJPF_BGRX, &jpeg, &size, TJSAMP_420, quality_, 0) == 0;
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
