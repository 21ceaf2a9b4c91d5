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

// "W" or "WxH", each a whole number above 0.
bool ParseTileSize(const std::string& text, std::int32_t& width, std::int32_t& height) {
    const std::size_t x = text.find('x');
    return ParseWholeNumber(text.substr(0, x), width) && width >= 1 &&
           (x == std::string::npos ? (height = width, true)
                                   : ParseWholeNumber(text.substr(x + 1), height) && height >= 1);
}

int RunTile(const ParsedArguments& arguments) {
    Reading reading = Reading::kFull;
    if (!ReadingArgument(kName, arguments, reading)) {
        return kExitUsage;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!arguments.Has("--size") || !ParseTileSize(arguments.Value("--size"), width, height)) {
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
        "--size W[xH] [--overlap N] [--pad] [--name PATTERN] [--quiet] [-v]",
        "Cuts SOURCE into tiles of W x H pixels (W x W with one number), left to right and top\n"
        "to bottom from its top-left corner, in one pass, each a 24-bit BMP file in OUTDIR,\n"
        "which is made if needed. Tiles at the right and bottom edges are cut at the picture's\n"
        "edge unless --pad is given.\n"
        "\n"
        "  --size W[xH]    the tiles' width and height\n"
        "  --overlap N     neighbouring tiles share N columns and rows (0 by default)\n"
        "  --pad           every tile full size, the parts outside the picture repeating its\n"
        "                  nearest edge pixel\n"
        "  --name PATTERN  the tiles' file names, with {row}, {column}, {left} and {top}\n"
        "                  (default tile-{row}-{column}.bmp; rows and columns count from 0)\n"
        "  --quiet         no progress bar (drawn on a terminal for work over a second)\n"
        "  -v, --verbose   say what was written\n",
        {{"--size", true},
         {"--overlap", true},
         {"--pad", false},
         {"--name", true},
         {"--quiet", false}},
        2,
        2,
        RunTile};
    return command;
}

}  // namespace zoro
