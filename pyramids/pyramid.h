// The pyramid of a BMP file, every level in one pass over the source, its tiles in the
// encoder's format, with the source's alpha when asked and the format has one: DeepZoom's
// OUT.dzi and OUT_files/<level>/<column>_<row>.<ext>, or Google's OUT/<z>/<y>/<x>.<ext>.
// Each tile is put in place complete; OUT.dzi is written last, once every tile is, so a
// viewer never finds a description without its tiles. A cancel or a failure leaves the tiles
// written before it, each whole, and no description.
#pragma once

#include <cstdint>
#include <string>

#include "bmp/source_judgement.h"
#include "platform/platform.h"
#include "pyramids/pyramid_layout.h"
#include "pyramids/tile_encoder.h"
#include "regions/row_pass.h"

namespace zoro {

struct PyramidOptions {
    PyramidLayout layout = PyramidLayout::kDeepZoom;
    std::int32_t tileSize = 254;
    std::int32_t overlap = 1;   // from 0 to less than the tile size; Google's must be 0
    Pixel background = kWhite;  // of Google's edge tiles
    bool alpha = false;         // the source's alpha in the tiles, where it has one
    PassProgress progress;
    ReadAhead readAhead = ReadAhead::kWhenLarge;
    // The threads that encode and write tiles beside the pass: 0, none (the pass writes
    // them); -1, one fewer than the processors.
    std::int32_t tileThreads = -1;
};

enum class PyramidStatus {
    kDone,
    kInvalid,        // a tile size below 1, or an overlap outside 0 to less than it (0 for
                     // Google)
    kSourceRefused,  // the source cannot be read by its reading
    kCancelled,
    kFailed,  // a folder or a file could not be written: `path` and `error` say which and why
    kNoMemory,
};

struct PyramidOutcome {
    PyramidStatus status = PyramidStatus::kFailed;
    std::string path;  // kFailed: what could not be written
    WriteError error;
    std::int32_t levels = 0;
    std::int64_t tiles = 0;  // written
};

// The pyramid of `source` at `out` (UTF-8).
PyramidOutcome MakePyramid(JudgedSource& source, const std::string& out,
                           const PyramidOptions& options,
                           const TileEncoder& encoder = BmpTileEncoder()) noexcept;

}  // namespace zoro
