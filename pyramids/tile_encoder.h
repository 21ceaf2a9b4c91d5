// A tile's pixels as an image file. BMP is the library's own; PNG (libspng)
// and JPEG (TurboJPEG) are built where those libraries are found, in a library of their own
// that only the tools and the C library link, so the module needs neither.
#pragma once

#include <cstdint>

#include "image/pixel.h"
#include "platform/platform.h"
#include "pyramids/pyramid_layout.h"

namespace zoro {

// A tile of a level: its file is `width` x `height`, of which `rect` is the picture's,
// `rows` of it top first, each from the tile's first column; the rest is `background`.
struct TileView {
    std::int32_t level, column, row;
    TileRect rect;
    const Pixel* const* rows;
    std::int32_t width, height;
    Pixel background;
};

// Row `j` of the tile's file, `width` pixels, into `out`.
void TileRow(const TileView& tile, std::int32_t j, Pixel* out) noexcept;

class TileEncoder {
  public:
    virtual ~TileEncoder() = default;
    // The files' extension, and the format the DeepZoom description names: "bmp", "png",
    // "jpeg".
    virtual const char* Extension() const noexcept = 0;
    // The tile's file to `stream`, with the pixels' alpha where `alpha`; false when a write
    // fails, without memory, or when the encoder fails.
    virtual bool Write(const TileView& tile, bool alpha, Stream* stream) const noexcept = 0;
};

class TileWriter {
  public:
    // Writes one complete tile, whose rows stay as they are until it returns; false stops
    // the pyramid.
    virtual bool Write(const TileView& tile) noexcept = 0;

  protected:
    ~TileWriter() = default;
};

// 24-bit BMP, or 32-bit with alpha.
const TileEncoder& BmpTileEncoder() noexcept;

}  // namespace zoro
