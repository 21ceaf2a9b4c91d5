// A grid of tiles over a picture: where the tiles start along each side, and their names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zoro {

// The most tiles a grid may have: each is a file, and each is held as a request until the
// pass is done.
constexpr std::int64_t kMaxTiles = std::int64_t{1} << 20;

// How many tiles of `size`, `step` apart, a side of `extent` pixels takes.
std::int64_t TileCount(std::int32_t extent, std::int32_t size, std::int32_t step);

// The places where tiles of `size`, `step` apart, start along a side of `extent` pixels:
// from 0 until one reaches the end.
std::vector<std::int32_t> TileStarts(std::int32_t extent, std::int32_t size, std::int32_t step);

// `pattern` with {row}, {column}, {left} and {top} replaced.
std::string TileName(std::string pattern, std::int64_t row, std::int64_t column, std::int32_t left,
                     std::int32_t top);

// True when no two of `names` are the same: a pattern without the fields that tell its
// tiles apart would have them written over each other within one pass.
bool NamesDistinct(std::vector<std::string> names);

// The name a tile gets when no pattern is given.
constexpr const char* kTileNamePattern = "tile-{row}-{column}.bmp";

}  // namespace zoro
