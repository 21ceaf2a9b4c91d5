// The tile formats this build has: BMP always, PNG where libspng was found, JPEG where
// TurboJPEG was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pyramids/tile_encoder.h"

namespace zoro {

// "bmp", "png" or "jpeg" (JPEG at `quality`, 1 to 100); null for a format not built in.
std::unique_ptr<const TileEncoder> TileEncoderNamed(const std::string& format,
                                                    std::int32_t quality = 75);

// The formats built in, "bmp, png, jpeg" or fewer; and, for one that is not, what to install.
std::string BuiltTileFormats();
std::string MissingTileFormat(const std::string& format);

// The format tiles take unless one is asked for: JPEG where built in, BMP otherwise.
std::string DefaultTileFormat();

namespace codecs {
std::unique_ptr<const TileEncoder> PngTileEncoder();
std::unique_ptr<const TileEncoder> JpegTileEncoder(std::int32_t quality);
}  // namespace codecs

}  // namespace zoro
