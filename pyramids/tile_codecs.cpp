/*
 * Turns a tile format's name into an encoder and reports which formats this build carries. BMP is
 * always there, through a small handle that forwards to the one shared encoder from
 * BmpTileEncoder(). PNG and JPEG come from the codecs functions, which here return null when their
 * library's macro is not defined. kPng and kJpeg decide the format list, the message for a missing
 * format, and the default.
 */
#include "pyramids/tile_codecs.h"

namespace zoro {

namespace {

// The BMP encoder is a single static one; the handle owns nothing.
class BorrowedBmp final : public TileEncoder {
  public:
    const char* Extension() const noexcept override { return BmpTileEncoder().Extension(); }
    bool Write(const TileView& tile, bool alpha, Stream* stream) const noexcept override {
        return BmpTileEncoder().Write(tile, alpha, stream);
    }
};

#ifdef ZORO_WITH_SPNG
constexpr bool kPng = true;
#else
constexpr bool kPng = false;
#endif
#ifdef ZORO_WITH_TURBOJPEG
constexpr bool kJpeg = true;
#else
constexpr bool kJpeg = false;
#endif

}  // namespace

#ifndef ZORO_WITH_SPNG
std::unique_ptr<const TileEncoder> codecs::PngTileEncoder() {
    return nullptr;
}
#endif
#ifndef ZORO_WITH_TURBOJPEG
std::unique_ptr<const TileEncoder> codecs::JpegTileEncoder(std::int32_t) {
    return nullptr;
}
#endif

std::unique_ptr<const TileEncoder> TileEncoderNamed(const std::string& format,
                                                    std::int32_t quality) {
    if (format == "bmp") {
        // A new handle on each call, so the caller's unique_ptr can delete it without touching the
        // shared static encoder.
        return std::make_unique<BorrowedBmp>();
    }
    if (format == "png") {
        return codecs::PngTileEncoder();
    }
    // A JPEG quality outside 1 to 100 falls through to null, like an unknown name; quality 0, for
    // example, gives null.
    if (format == "jpeg" && quality >= 1 && quality <= 100) {
        return codecs::JpegTileEncoder(quality);
    }
    return nullptr;
}

std::string BuiltTileFormats() {
    // With JPEG built and PNG not, this gives "bmp, jpeg".
    return std::string("bmp") + (kPng ? ", png" : "") + (kJpeg ? ", jpeg" : "");
}

std::string MissingTileFormat(const std::string& format) {
    if (format == "png" && !kPng) {
        return "this build has no PNG tiles: install libspng-dev and build again";
    }
    if (format == "jpeg" && !kJpeg) {
        return "this build has no JPEG tiles: install libturbojpeg0-dev and build again";
    }
    return "the tile formats are " + BuiltTileFormats() + ", not '" + format + "'";
}

std::string DefaultTileFormat() {
    return kJpeg ? "jpeg" : "bmp";
}

}  // namespace zoro
