/*
 * Implements the thumbnail command as one region request that covers the whole picture, with a
 * reduction that fits it inside the --size bound. The region engine serves that request in one
 * pass. RunThumbnail checks the options, then prepares the run from the source's headers, then
 * sizes the request from the judgement of the reading in use. Every usage error is reported before
 * the headers are read.
 */
#include <string>
#include <vector>

#include "regions/box_reduction.h"
#include "tools/commands.h"
#include "tools/cut_sources.h"
#include "tools/region_runs.h"

namespace zoro {

namespace {

constexpr std::string_view kName = "thumbnail";

int RunThumbnail(const ParsedArguments& arguments) {
    Reading reading = Reading::kFull;
    if (!ReadingArgument(kName, arguments, reading)) {
        return kExitUsage;
    }
    std::int32_t maxWidth = 0;
    std::int32_t maxHeight = 0;
    // ParseSize fills both bounds, and a single number gives a square bound, W x W. A missing
    // --size and a malformed one share one message.
    if (!arguments.Has("--size") || !ParseSize(arguments.Value("--size"), maxWidth, maxHeight)) {
        return ReportUsageError(kName, "--size W or WxH is required, whole numbers above 0");
    }
    SourceHeaders headers;
    RegionRun run;
    if (!PrepareRegionRun(kName, arguments, reading, headers, run)) {
        return kExitFailure;
    }
    // The picture's size is taken from the judgement of the reading in use, the same reading
    // PrepareRegionRun was given.
    const SourceJudgement& judged = reading == Reading::kFull ? headers.byFull : headers.byContract;
    std::vector<RegionJob> jobs(1);
    RegionRequest& request = jobs[0].request;
    request.width = judged.Width();
    request.height = judged.Height();
    // FitInside writes the fitted size into request.reduction. For example, 8000 x 6000 within 256
    // x 256: the width meets the bound, and 6000 x 256 / 8000 gives a height of 192.
    FitInside(request.width, request.height, maxWidth, maxHeight, request.reduction.width,
              request.reduction.height);
    if (request.reduction.width == request.width && request.reduction.height == request.height) {
        request.reduction = Reduction{};  // already inside the bound: the picture itself
    }
    // Whether to write alpha depends only on the presence of the --alpha option.
    request.fileAlpha = arguments.Has(kAlphaOption.name);
    jobs[0].destination = arguments.positionals[1];
    // There is a single job, written to DESTINATION; ServeRegions reports its own failures and
    // gives the exit status.
    return ServeRegions(kName, arguments.positionals[0], jobs, run);
}

}  // namespace

const Command& ThumbnailCommand() {
    static const Command command{
        kName,
        "SOURCE DESTINATION",
        "--size W[xH] [--alpha] [--fail-on-cut] [--quiet] [-v]",
        "Stores SOURCE fitted inside W x H pixels (W x W with one number) as a 24-bit BMP file\n"
        "at DESTINATION, in one pass that holds a row of it. The aspect is kept: the side that\n"
        "meets its bound takes it and the other its share, rounded half up (8000 x 6000 within\n"
        "256 gives 256 x 192). Each pixel is the mean of the source pixels whose centres fall\n"
        "in it. A picture already inside the bound is stored at its own size.\n"
        "\n"
        "  --size W[xH]   the bound\n" +
            std::string(kAlphaHelp) + std::string(kFailOnCutHelp) +
            "  --quiet        no progress bar (drawn on a terminal for work over a second)\n"
            "  -v, --verbose  say what was written\n",
        {{"--size", true}, {"--quiet", false}, kAlphaOption, kFailOnCutOption},
        2,
        2,
        RunThumbnail};
    return command;
}

}  // namespace zoro
