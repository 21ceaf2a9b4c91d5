/*
 * Turns a tiling into one file path and one region request per tile. It checks the tile shape and
 * reduction, parses the name pattern, lays the grid over the picture reduced by the factor, then
 * makes the folder and the subfolders the names need before building the requests. A failed check
 * returns a job that holds only a problem and a reason, and no folder is made until the grid and
 * names have passed. Each request's path is the c_str of the matching string in the job's paths,
 * so it relies on those strings staying as they are.
 */
#include "regions/tile_job.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "regions/box_reduction.h"
#include "regions/tile_grid.h"
#include "regions/tile_names.h"

namespace zoro {

namespace {

// Every refusal goes through here, so a refused job has empty paths and requests.
TileJob Refused(TilingProblem problem, std::string reason) {
    TileJob job;
    job.problem = problem;
    job.reason = std::move(reason);
    return job;
}

// Makes `folder`, then the subfolders of `paths`, each once; the reason when one cannot be
// made.
std::string MakeFolders(const std::string& folder, const std::vector<std::string>& paths) {
    // Holds the last folder made, so that tiles next to each other in the same subfolder, as the
    // row-by-row grid order puts them, skip a repeated create call.
    std::filesystem::path made;
    // Index 0 is the folder itself, and index i from 1 on is the parent of paths[i-1], which is
    // why the loop runs up to paths.size() inclusive. For example, "out" with "a/t-0.bmp" and
    // "a/t-1.bmp" makes out, then out/a once.
    for (std::size_t i = 0; i <= paths.size(); ++i) {
        const std::filesystem::path where = std::filesystem::u8path(i == 0 ? folder : paths[i - 1]);
        const std::filesystem::path wanted = i == 0 ? where : where.parent_path();
        if (i > 0 && wanted == made) {
            continue;
        }
        std::error_code error;
        std::filesystem::create_directories(wanted, error);
        std::error_code ignored;
        // create_directories reports no error for a folder that already exists, so is_directory is
        // checked too, to catch the path being something other than a folder.
        if (error || !std::filesystem::is_directory(wanted, ignored)) {
            const bool inTheWay = std::filesystem::exists(wanted, ignored) &&
                                  !std::filesystem::is_directory(wanted, ignored);
            return "cannot make the folder '" + (i == 0 ? folder : wanted.u8string()) + "'" +
                   (inTheWay ? ": a file of that name is in the way"
                    : error  ? ": " + error.message()
                             : std::string());
        }
        // Recorded only after a success, so a later tile never skips a folder that failed.
        made = wanted;
    }
    return {};
}

// The tile's rectangle at full size; cut at the picture's edge unless it is padded.
RegionRequest TileRequest(const TilePlace& tile, const Tiling& tiling, std::int32_t width,
                          std::int32_t height) {
    // The products are taken in 64 bits before the cast; LayTileJob has already checked that the
    // tile sizes times the factor fit in 32 bits.
    const std::int64_t factor = tiling.reduce;
    RegionRequest request;
    request.left = static_cast<std::int32_t>(factor * tile.left);
    request.top = static_cast<std::int32_t>(factor * tile.top);
    request.width = static_cast<std::int32_t>(factor * tiling.tileWidth);
    request.height = static_cast<std::int32_t>(factor * tiling.tileHeight);
    if (!tiling.pad) {
        // A tile's place in the reduced picture is below the picture's own size over the
        // factor, so at full size it is inside the picture.
        request.width = std::min(request.width, width - request.left);
        request.height = std::min(request.height, height - request.top);
    }
    request.edges = tiling.pad ? EdgeRule::kRepeat : EdgeRule::kCut;
    request.reduction.factor = tiling.reduce;
    request.fileAlpha = tiling.alpha;
    return request;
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
    // Each operand is at most INT32_MAX, so the 64-bit product cannot overflow; reduce 4 with
    // tiles 600000000 wide gives 2400000000 and is refused.
    if (factor * tiling.tileWidth > INT32_MAX || factor * tiling.tileHeight > INT32_MAX) {
        return Refused(TilingProblem::kShape,
                       "the tiles, at full size, are wider or taller than 2147483647 pixels");
    }
    const TileNamePattern pattern(tiling.pattern.empty() ? kTileNamePattern : tiling.pattern);
    if (!pattern.Problem().empty()) {
        return Refused(TilingProblem::kName, pattern.Problem());
    }
    std::vector<TilePlace> grid;
    std::string repeated;
    // The grid is laid in reduced pixels, and TileRequest scales each place and size back up by
    // the factor.
    const GridProblem problem =
        LayTiles(static_cast<std::int32_t>(ReducedSide(width, tiling.reduce)),
                 static_cast<std::int32_t>(ReducedSide(height, tiling.reduce)), tiling.tileWidth,
                 tiling.tileHeight, tiling.overlap, pattern, grid, repeated);
    if (problem == GridProblem::kTooMany) {
        return Refused(
            TilingProblem::kTooMany,
            "the grid has more than " + std::to_string(kMaxTiles) + " tiles; choose larger ones");
    }
    if (problem == GridProblem::kSameNames) {
        return Refused(TilingProblem::kSameNames,
                       "the name pattern gives two tiles the same name '" + repeated +
                           "'; use {row} and {column}, or {left} and {top}");
    }
    TileJob job;
    job.paths.reserve(grid.size());
    // A folder that already ends in either separator is joined without adding another.
    const bool separated = folder.back() == '/' || folder.back() == '\\';
    for (const TilePlace& tile : grid) {
        job.paths.push_back(separated ? folder + tile.name : folder + "/" + tile.name);
    }
    // Runs only after every check on the shape, the names and the grid has passed, so a refused
    // tiling creates nothing on disk.
    std::string unmade = MakeFolders(folder, job.paths);
    if (!unmade.empty()) {
        return Refused(TilingProblem::kNoFolder, std::move(unmade));
    }
    job.requests.reserve(grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i) {
        job.requests.push_back(TileRequest(grid[i], tiling, width, height));
        // The path is set by index after the push, so it points at job.paths[i], which this
        // function does not change after this loop.
        job.requests[i].path = job.paths[i].c_str();
    }
    return job;
}

}  // namespace zoro
