// A grid of tiles over a picture: where each tile starts and what its file is named.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "regions/tile_names.h"

namespace zoro {

// The most tiles a grid may have: each is a file, and each is held as a request until the
// pass is done.
constexpr std::int64_t kMaxTiles = std::int64_t{1} << 20;

// The name a tile gets when no pattern is given.
constexpr const char* kTileNamePattern = "tile-{row}-{column}.bmp";

struct TilePlace {
    std::int32_t left;
    std::int32_t top;
    std::string name;
};

enum class GridProblem {
    kNone,
    kTooMany,    // more than kMaxTiles
    kSameNames,  // the pattern gives two tiles one name, which one pass would write twice
};

// Tiles of `width` x `height`, neighbours sharing `overlap` columns and rows, from the
// top-left corner of a picture of `pictureWidth` x `pictureHeight` until they reach its
// edges, left to right and top to bottom; each named by `pattern`. Nothing is laid out
// when there is a problem; `repeated` is then the name two tiles would share.
GridProblem LayTiles(std::int32_t pictureWidth, std::int32_t pictureHeight, std::int32_t width,
                     std::int32_t height, std::int32_t overlap, const TileNamePattern& pattern,
                     std::vector<TilePlace>& tiles, std::string& repeated);

}  // namespace zoro
