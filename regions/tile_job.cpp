#include "regions/tile_job.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "regions/box_reduction.h"
#include "regions/tile_grid.h"

namespace zoro {

namespace {

TileJob Refused(TilingProblem problem, std::string reason) {
    TileJob job;
    job.problem = problem;
    job.reason = std::move(reason);
    return job;
}

}  // namespace

TileJob LayTileJob(std::int32_t width, std::int32_t height, const Tiling& tiling,
                   const std::string& folder) {
    if (tiling.tileWidth < 1 || tiling.tileHeight < 1 || tiling.overlap < 0 ||
        tiling.overlap >= std::min(tiling.tileWidth, tiling.tileHeight) || tiling.reduce < 1) {
        return Refused(TilingProblem::kShape,
                       "tiles must be 1 x 1 or more, their overlap from 0 to less than their "
                       "width and height, and their reduction 1 or more");
    }
    const std::int64_t factor = tiling.reduce;
    if (factor * tiling.tileWidth > INT32_MAX || factor * tiling.tileHeight > INT32_MAX) {
        return Refused(TilingProblem::kShape,
                       "the tiles, at full size, are wider or taller than 2147483647 pixels");
    }
    std::vector<TilePlace> grid;
    const GridProblem problem =
        LayTiles(static_cast<std::int32_t>(ReducedSide(width, tiling.reduce)),
                 static_cast<std::int32_t>(ReducedSide(height, tiling.reduce)), tiling.tileWidth,
                 tiling.tileHeight, tiling.overlap,
                 tiling.pattern.empty() ? kTileNamePattern : tiling.pattern, grid);
    if (problem == GridProblem::kTooMany) {
        return Refused(
            TilingProblem::kTooMany,
            "the grid has more than " + std::to_string(kMaxTiles) + " tiles; choose larger ones");
    }
    if (problem == GridProblem::kSameNames) {
        return Refused(TilingProblem::kSameNames,
                       "the name pattern gives two tiles the same name; use {row} and "
                       "{column}, or {left} and {top}");
    }
    std::error_code error;
    const std::filesystem::path where = std::filesystem::u8path(folder);
    std::filesystem::create_directories(where, error);
    if (error || !std::filesystem::is_directory(where)) {
        return Refused(TilingProblem::kNoFolder,
                       "cannot make the folder '" + folder + "'" +
                           (error ? ": " + error.message() : std::string()));
    }
    TileJob job;
    job.paths.reserve(grid.size());
    job.requests.reserve(grid.size());
    const bool separated = folder.back() == '/' || folder.back() == '\\';
    for (const TilePlace& tile : grid) {
        job.paths.push_back(separated ? folder + tile.name : folder + "/" + tile.name);
        // A tile's place in the reduced picture is below the picture's own size over the
        // factor, so at full size it is inside the picture.
        RegionRequest request;
        request.width = static_cast<std::int32_t>(factor * tiling.tileWidth);
        request.height = static_cast<std::int32_t>(factor * tiling.tileHeight);
        request.left = static_cast<std::int32_t>(factor * tile.left);
        request.top = static_cast<std::int32_t>(factor * tile.top);
        request.edges = tiling.pad ? EdgeRule::kRepeat : EdgeRule::kCut;
        request.reduction.factor = tiling.reduce;
        request.fileAlpha = tiling.alpha;
        job.requests.push_back(request);
    }
    for (std::size_t i = 0; i < job.requests.size(); ++i) {
        job.requests[i].path = job.paths[i].c_str();
    }
    return job;
}

}  // namespace zoro
