// Where the levels and tiles of a pyramid lie.
//
// Level 0 is 1 x 1 and the deepest level, ceil(log2(max(w, h))), the picture itself; level L
// is ceil(w / 2^(deepest - L)) x ceil(h / 2^(deepest - L)), each the level below reduced
// 2 x 2. A level's tiles are tileSize x tileSize cells from its top-left corner.
//
//   DeepZoom  every level; each tile widened by `overlap` on every side that has a
//             neighbour and cut at the level's edge; tile (column, row) of level L is
//             "L/column_row.ext" under "OUT_files", described by "OUT.dzi"
//   Google    the levels from the first that fits in one tile, that one z = 0; no overlap,
//             and edge tiles padded to full size with a background; "z/y/x.ext" under "OUT"
#pragma once

#include <cstdint>
#include <string>

namespace zoro {

enum class PyramidLayout { kDeepZoom, kGoogle };

struct PyramidShape {
    std::int32_t width = 1;  // of the picture
    std::int32_t height = 1;
    std::int32_t tileSize = 254;
    std::int32_t overlap = 1;  // DeepZoom's; Google tiles have none
    PyramidLayout layout = PyramidLayout::kDeepZoom;
};

struct TileRect {
    std::int32_t left, top, width, height;
};

struct LevelSize {
    std::int32_t width, height;
};

// The deepest level: the least k with 2^k at least the picture's longer side.
std::int32_t DeepestLevel(const PyramidShape& shape);

LevelSize SizeOfLevel(const PyramidShape& shape, std::int32_t level);

// The first level the layout writes: 0 for DeepZoom, for Google the first whose picture
// fits in one tile.
std::int32_t FirstLevel(const PyramidShape& shape);

// Tiles across or down a side of `size` pixels.
std::int32_t TilesAlong(std::int32_t size, std::int32_t tileSize);

// The pixels of tile (column, row) of a level of `size` (a Google tile's file is tileSize
// square, this part of it the picture's).
TileRect TileOf(const PyramidShape& shape, LevelSize size, std::int32_t column, std::int32_t row);

// "L/column_row.ext", or for Google "z/row/column.ext".
std::string TileName(const PyramidShape& shape, std::int32_t level, std::int32_t column,
                     std::int32_t row, const std::string& extension);

// The DeepZoom description of the pyramid, "OUT.dzi".
std::string DeepZoomDescription(const PyramidShape& shape, const std::string& format);

}  // namespace zoro
