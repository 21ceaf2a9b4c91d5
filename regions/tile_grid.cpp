#include "regions/tile_grid.h"

#include <algorithm>

namespace zoro {

namespace {

// How many tiles of `size`, `step` apart, a side of `extent` pixels takes.
std::int64_t TileCount(std::int32_t extent, std::int32_t size, std::int32_t step) {
    if (extent <= size) {
        return 1;
    }
    return 1 + (std::int64_t{extent} - size + step - 1) / step;
}

// The places where those tiles start: from 0 until one reaches the end.
std::vector<std::int32_t> TileStarts(std::int32_t extent, std::int32_t size, std::int32_t step) {
    std::vector<std::int32_t> starts;
    for (std::int64_t at = 0;; at += step) {
        starts.push_back(static_cast<std::int32_t>(at));
        if (at + size >= extent) {
            return starts;
        }
    }
}

// The first name two tiles share, in order; empty when every name is its own.
std::string RepeatedName(const std::vector<TilePlace>& tiles) {
    std::vector<std::string> names;
    names.reserve(tiles.size());
    for (const TilePlace& tile : tiles) {
        names.push_back(tile.name);
    }
    std::sort(names.begin(), names.end());
    const auto twice = std::adjacent_find(names.begin(), names.end());
    return twice == names.end() ? std::string() : *twice;
}

}  // namespace

GridProblem LayTiles(std::int32_t pictureWidth, std::int32_t pictureHeight, std::int32_t width,
                     std::int32_t height, std::int32_t overlap, const TileNamePattern& pattern,
                     std::vector<TilePlace>& tiles, std::string& repeated) {
    tiles.clear();
    repeated.clear();
    // Counted before anything is listed, so that a hostile grid costs nothing.
    if (TileCount(pictureWidth, width, width - overlap) *
            TileCount(pictureHeight, height, height - overlap) >
        kMaxTiles) {
        return GridProblem::kTooMany;
    }
    const std::vector<std::int32_t> columns = TileStarts(pictureWidth, width, width - overlap);
    const std::vector<std::int32_t> rows = TileStarts(pictureHeight, height, height - overlap);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < columns.size(); ++column) {
            tiles.push_back(
                {columns[column], rows[row],
                 pattern.Name(static_cast<std::int64_t>(row), static_cast<std::int64_t>(column),
                              columns[column], rows[row])});
        }
    }
    repeated = RepeatedName(tiles);
    if (!repeated.empty()) {
        tiles.clear();
        return GridProblem::kSameNames;
    }
    return GridProblem::kNone;
}

}  // namespace zoro
