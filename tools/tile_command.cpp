#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "regions/tile_grid.h"
#include "regions/tile_job.h"
#include "tools/commands.h"
#include "tools/region_runs.h"

namespace zoro {

namespace {

constexpr std::string_view kName = "tile";

int RunTile(const ParsedArguments& arguments) {
    Reading reading = Reading::kFull;
    std::int32_t factor = 1;
    if (!ReadingArgument(kName, arguments, reading) || !ReduceArgument(kName, arguments, factor)) {
        return kExitUsage;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!arguments.Has("--size") || !ParseSize(arguments.Value("--size"), width, height)) {
        return ReportUsageError(kName, "--size W or WxH is required, whole numbers above 0");
    }
    std::int32_t overlap = 0;
    if (arguments.Has("--overlap") && (!ParseWholeNumber(arguments.Value("--overlap"), overlap) ||
                                       overlap < 0 || overlap >= std::min(width, height))) {
        return ReportUsageError(kName,
                                "--overlap must be a whole number from 0 to less than "
                                "the tile's width and height");
    }
    const std::string& source = arguments.positionals[0];
    const SourceHeaders headers = ReadSourceHeaders(source);
    const std::string refused = ReasonSourceRefused(source, headers, reading);
    if (!refused.empty()) {
        return ReportFailure(kName, refused + "; nothing was written");
    }
    const SourceJudgement& judged = reading == Reading::kFull ? headers.byFull : headers.byContract;
    Tiling tiling;
    tiling.tileWidth = width;
    tiling.tileHeight = height;
    tiling.overlap = overlap;
    tiling.pad = arguments.Has("--pad");
    tiling.pattern = arguments.Has("--name") ? arguments.Value("--name") : kTileNamePattern;
    tiling.reduce = factor;
    tiling.alpha = arguments.Has(kAlphaOption.name);
    const TileJob job =
        LayTileJob(judged.Width(), judged.Height(), tiling, arguments.positionals[1]);
    if (job.problem == TilingProblem::kNoFolder) {
        return ReportFailure(kName, job.reason);
    }
    if (job.problem != TilingProblem::kNone) {
        return ReportUsageError(kName, job.reason);
    }
    std::vector<RegionJob> jobs(job.requests.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].request = job.requests[i];
        jobs[i].destination = job.paths[i];
    }
    return ServeRegions(kName, source, jobs, reading, arguments.Has("--quiet"), arguments.verbose);
}

}  // namespace

const Command& TileCommand() {
    static const Command command{
        kName,
        "SOURCE OUTDIR",
        "--size W[xH] [--overlap N] [--pad] [--name PATTERN] [--reduce N] [--alpha] [--quiet] "
        "[-v]",
        "Cuts SOURCE into tiles of W x H pixels (W x W with one number), left to right and top\n"
        "to bottom from its top-left corner, in one pass, each a 24-bit BMP file in OUTDIR,\n"
        "which is made if needed. Tiles at the right and bottom edges are cut at the picture's\n"
        "edge unless --pad is given. With --reduce N the tiles are those of the picture reduced\n"
        "by N: their size, places and names are the reduced picture's.\n"
        "\n"
        "  --size W[xH]    the tiles' width and height\n"
        "  --overlap N     neighbouring tiles share N columns and rows (0 by default)\n"
        "  --pad           every tile full size, the parts outside the picture repeating its\n"
        "                  nearest edge pixel\n"
        "  --name PATTERN  the tiles' file names, with {row}, {column}, {left} and {top}\n"
        "                  (default tile-{row}-{column}.bmp; rows and columns count from 0)\n"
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
         kAlphaOption},
        2,
        2,
        RunTile};
    return command;
}

}  // namespace zoro
