/*
 * Implements the tile command. TilingArguments turns --size, --overlap, --pad, --edges, --name and
 * --alpha into a Tiling and an edge rule. RunTile then prepares the run from the source's headers,
 * and LayTileJob lays the grid over the picture size that the reading judged, giving one request
 * and one path per tile. ServeRegions writes all of them in one pass. Every option is checked
 * before the source is read, and the edge rule is copied onto each request after the grid is laid.
 */
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "regions/tile_grid.h"
#include "regions/tile_job.h"
#include "tools/commands.h"
#include "tools/cut_sources.h"
#include "tools/region_runs.h"

namespace zoro {

namespace {

constexpr std::string_view kName = "tile";

// The tiling the options ask for, its edge rule beside it; false, having reported the
// usage error, when they ask for none.
bool TilingArguments(const ParsedArguments& arguments, Tiling& tiling, EdgeRule& edges) {
    if (!arguments.Has("--size") ||
        !ParseSize(arguments.Value("--size"), tiling.tileWidth, tiling.tileHeight)) {
        ReportUsageError(kName, "--size W or WxH is required, whole numbers above 0");
        return false;
    }
    // --pad sets the default to repeat before --edges is read, and EdgesArgument keeps that
    // default when --edges is absent. The check below then refuses --pad combined with a different
    // explicit rule, such as --pad --edges zeros.
    edges = arguments.Has("--pad") ? EdgeRule::kRepeat : EdgeRule::kCut;
    if (!EdgesArgument(kName, arguments, edges)) {
        return false;
    }
    if (arguments.Has("--pad") && edges != EdgeRule::kRepeat) {
        ReportUsageError(kName, "--pad is '--edges repeat'; it cannot go with another rule");
        return false;
    }
    // ParseSize has already set the tile size, so the bound is known here. With 64 x 32 tiles,
    // --overlap 32 is refused and 31 is accepted; a parse failure, a negative value and a value
    // that is too large all share one message.
    if (arguments.Has("--overlap") &&
        (!ParseWholeNumber(arguments.Value("--overlap"), tiling.overlap) || tiling.overlap < 0 ||
         tiling.overlap >= std::min(tiling.tileWidth, tiling.tileHeight))) {
        ReportUsageError(kName,
                         "--overlap must be a whole number from 0 to less than "
                         "the tile's width and height");
        return false;
    }
    // Both repeat and zeros keep edge tiles at full size, so pad is true for every rule but cut.
    tiling.pad = edges != EdgeRule::kCut;
    // Without --name, the default pattern gives names such as tile-0-0.bmp.
    tiling.pattern = arguments.Has("--name") ? arguments.Value("--name") : kTileNamePattern;
    tiling.alpha = arguments.Has(kAlphaOption.name);
    return true;
}

int RunTile(const ParsedArguments& arguments) {
    Reading reading = Reading::kFull;
    Tiling tiling;
    EdgeRule edges = EdgeRule::kCut;
    // The checks run in order, first the reading, then --reduce, then the tiling, and the first
    // failure stops with the usage status; each check reports its own error.
    if (!ReadingArgument(kName, arguments, reading) ||
        !ReduceArgument(kName, arguments, tiling.reduce) ||
        !TilingArguments(arguments, tiling, edges)) {
        return kExitUsage;
    }
    SourceHeaders headers;
    RegionRun run;
    if (!PrepareRegionRun(kName, arguments, reading, headers, run)) {
        return kExitFailure;
    }
    const TileJob job =
        LayTileJob(run.pictureWidth, run.pictureHeight, tiling, arguments.positionals[1]);
    // A missing folder is reported as a failure of the work, and every other tiling problem as a
    // usage error.
    if (job.problem == TilingProblem::kNoFolder) {
        return ReportFailure(kName, job.reason);
    }
    if (job.problem != TilingProblem::kNone) {
        return ReportUsageError(kName, job.reason);
    }
    // requests and paths are read in step by one index, which relies on LayTileJob giving them the
    // same length.
    std::vector<RegionJob> jobs(job.requests.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].request = job.requests[i];
        jobs[i].destination = job.paths[i];
        jobs[i].request.edges = edges;
    }
    // run.folder is set only here, after the grid is laid, for the line that -v prints.
    run.folder = arguments.positionals[1];
    return ServeRegions(kName, arguments.positionals[0], jobs, run);
}

}  // namespace

const Command& TileCommand() {
    static const Command command{
        kName,
        "SOURCE OUTDIR",
        "--size W[xH] [--overlap N] [--pad] [--edges RULE] [--name PATTERN] [--reduce N] "
        "[--alpha] [--fail-on-cut] [--quiet] [-v]",
        "Cuts SOURCE into tiles of W x H pixels (W x W with one number), left to right and top\n"
        "to bottom from its top-left corner, in one pass, each a 24-bit BMP file in OUTDIR,\n"
        "which is made if needed. Tiles at the right and bottom edges are cut at the picture's\n"
        "edge unless --pad or --edges says otherwise; the pixel limit is judged on each tile as\n"
        "it is written. With --reduce N the tiles are those of the picture reduced by N: their\n"
        "size, places and names are the reduced picture's.\n"
        "\n"
        "  --size W[xH]    the tiles' width and height\n"
        "  --overlap N     neighbouring tiles share N columns and rows (0 by default)\n"
        "  --pad           every tile full size, the parts outside the picture repeating its\n"
        "                  nearest edge pixel (--edges repeat)\n"
        "  --edges RULE    'cut' (the default), 'repeat' or 'zeros': the parts of edge tiles\n"
        "                  outside the picture cut off, or full size with its nearest edge\n"
        "                  pixel or with black\n"
        "  --name PATTERN  the tiles' file names, with {row}, {column}, {left} and {top},\n"
        "                  {row:03} padded with zeros to 3 digits, '/' for subfolders, made\n"
        "                  as needed (default tile-{row}-{column}.bmp; rows and columns count\n"
        "                  from 0); a name may not leave OUTDIR\n" +
            std::string(kFailOnCutHelp) +
            "  --quiet         no progress bar (drawn on a terminal for work over a second)\n"
            "  -v, --verbose   say what was written\n"
            "\n"
            "Reduced tiles:\n" +
            std::string(kReduceHelp) + std::string(kAlphaHelp),
        {{"--size", true},
         {"--overlap", true},
         {"--pad", false},
         {"--name", true},
         {"--quiet", false},
         kReduceOption,
         kAlphaOption,
         kEdgesOption,
         kFailOnCutOption},
        2,
        2,
        RunTile};
    return command;
}

}  // namespace zoro
