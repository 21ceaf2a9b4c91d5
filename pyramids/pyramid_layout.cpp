/*
 * Computes a pyramid's geometry from its shape: the number of levels, each level's size, the level
 * a layout starts at, where each tile's pixels lie, what each tile file is called, and the
 * DeepZoom description text. Products and sums are worked in 64 bits before being narrowed back to
 * 32.
 */
#include "pyramids/pyramid_layout.h"

#include <algorithm>

namespace zoro {

std::int32_t DeepestLevel(const PyramidShape& shape) {
    const std::int64_t side = std::max(shape.width, shape.height);
    std::int32_t level = 0;
    // For an 8000 x 6000 picture this stops at 13, since 2^13 = 8192 is the first power of two at
    // least 8000; a 1 x 1 picture gives 0.
    while ((std::int64_t{1} << level) < side) {
        ++level;
    }
    return level;
}

LevelSize SizeOfLevel(const PyramidShape& shape, std::int32_t level) {
    const std::int32_t shift = DeepestLevel(shape) - level;
    // Ceiling division by 2^shift. Level 12 of an 8000 x 6000 picture is 4000 x 3000, and level 0
    // divides by 8192 to give 1 x 1.
    const auto side = [shift](std::int32_t size) {
        const std::int64_t scale = std::int64_t{1} << shift;
        return static_cast<std::int32_t>((size + scale - 1) / scale);
    };
    return {side(shape.width), side(shape.height)};
}

std::int32_t FirstLevel(const PyramidShape& shape) {
    if (shape.layout == PyramidLayout::kDeepZoom) {
        return 0;
    }
    // The largest level that fits in one tile.
    std::int32_t level = DeepestLevel(shape);
    // Walks down from the deepest level and stops at the first one that fits. With tileSize 256,
    // an 8000 x 6000 picture stops at level 8 (250 x 188), since level 9 is 500 x 375.
    for (; level > 0; --level) {
        const LevelSize size = SizeOfLevel(shape, level);
        if (size.width <= shape.tileSize && size.height <= shape.tileSize) {
            break;
        }
    }
    return level;
}

std::int32_t TilesAlong(std::int32_t size, std::int32_t tileSize) {
    return static_cast<std::int32_t>((std::int64_t{size} + tileSize - 1) / tileSize);
}

TileRect TileOf(const PyramidShape& shape, LevelSize size, std::int32_t column, std::int32_t row) {
    const auto span = [&](std::int32_t index, std::int32_t side) {
        // With tileSize 254, overlap 1 and a side of 600: column 0 runs from 0 up to 255 (width
        // 255), column 1 from 253 up to 509 (256), and column 2 from 507 up to 600 (93). The
        // clamps drop the overlap at the level's edges.
        const std::int64_t first =
            std::max<std::int64_t>(std::int64_t{index} * shape.tileSize - shape.overlap, 0);
        const std::int64_t end = std::min<std::int64_t>(
            (std::int64_t{index} + 1) * shape.tileSize + shape.overlap, side);
        return std::pair<std::int32_t, std::int32_t>(static_cast<std::int32_t>(first),
                                                     static_cast<std::int32_t>(end - first));
    };
    const auto [left, width] = span(column, size.width);
    const auto [top, height] = span(row, size.height);
    return {left, top, width, height};
}

std::string TileName(const PyramidShape& shape, std::int32_t level, std::int32_t column,
                     std::int32_t row, const std::string& extension) {
    if (shape.layout == PyramidLayout::kGoogle) {
        // Google's z counts from the first written level, which is z = 0.
        return std::to_string(level - FirstLevel(shape)) + "/" + std::to_string(row) + "/" +
               std::to_string(column) + "." + extension;
    }
    return std::to_string(level) + "/" + std::to_string(column) + "_" + std::to_string(row) + "." +
           extension;
}

std::string DeepZoomDescription(const PyramidShape& shape, const std::string& format) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Image xmlns=\"http://schemas.microsoft.com/deepzoom/2008\" Format=\"" +
           format + "\" Overlap=\"" + std::to_string(shape.overlap) + "\" TileSize=\"" +
           std::to_string(shape.tileSize) + "\">\n  <Size Width=\"" + std::to_string(shape.width) +
           "\" Height=\"" + std::to_string(shape.height) + "\"/>\n</Image>\n";
}

}  // namespace zoro
