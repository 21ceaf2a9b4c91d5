// A tiling as bmptool and the C library both run it: the grid, its rules, the folder and the
// edge rule, laid out once into requests for the region engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "regions/region_request.h"

namespace zoro {

struct Tiling {
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    std::int32_t overlap = 0;
    bool pad = false;     // edge tiles full size, repeating the nearest edge pixel
    std::string pattern;  // empty: kTileNamePattern
    // The tiles of the picture reduced by this factor: the grid, the tiles' sizes and
    // places are the reduced picture's, and each request reads its rectangle at full size.
    std::int32_t reduce = 1;
    bool alpha = false;  // files 32-bit with the source's alpha, where it has one
};

enum class TilingProblem {
    kNone,
    kShape,      // tiles below 1 x 1, an overlap not below their sides, a reduction below 1,
                 // or tiles that at full size pass the largest rectangle
    kTooMany,    // the grid has more than kMaxTiles
    kName,       // the pattern has a placeholder it does not know, or leaves the folder
    kSameNames,  // the pattern gives two tiles one name
    kNoFolder,   // the folder, or a subfolder the pattern names, cannot be made
};

struct TileJob {
    TilingProblem problem = TilingProblem::kNone;
    std::string reason;  // why, in words; empty without a problem
    std::vector<std::string> paths;
    std::vector<RegionRequest> requests;  // each naming its path of `paths`
};

// The tiles of a picture of `width` x `height` as requests, each a file in `folder` (UTF-8
// on Windows), which is made when there is no problem with the grid, with the subfolders
// the names ask for. A tile cut at the picture's edge is asked for at the size it is cut to.
// Nothing is laid out when there is a problem.
TileJob LayTileJob(std::int32_t width, std::int32_t height, const Tiling& tiling,
                   const std::string& folder);

}  // namespace zoro
