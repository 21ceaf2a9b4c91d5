#include <cstdio>
#include <memory>
#include <string>

#include "pyramids/pyramid.h"
#include "pyramids/tile_codecs.h"
#include "tools/commands.h"
#include "tools/destination_checks.h"
#include "tools/progress_bar.h"

namespace zoro {

namespace {

constexpr std::string_view kName = "pyramid";

// The named whole number from `least` up, or `fallback` without the option.
bool SizeOption(const ParsedArguments& arguments, std::string_view name, std::int32_t least,
                std::int32_t fallback, std::int32_t& value) {
    value = fallback;
    return !arguments.Has(name) ||
           (ParseWholeNumber(arguments.Value(name), value) && value >= least);
}

int RunPyramid(const ParsedArguments& arguments) {
    Reading reading = Reading::kFull;
    if (!ReadingArgument(kName, arguments, reading)) {
        return kExitUsage;
    }
    PyramidOptions options;
    if (!SizeOption(arguments, "--tile-size", 1, 254, options.tileSize) ||
        !SizeOption(arguments, "--overlap", 0, 1, options.overlap) ||
        options.overlap >= options.tileSize) {
        return ReportUsageError(kName,
                                "--tile-size must be a whole number from 1, and --overlap one "
                                "from 0 to less than the tile size");
    }
    std::int32_t quality = 75;
    if (!SizeOption(arguments, "--quality", 1, 75, quality) || quality > 100) {
        return ReportUsageError(kName, "--quality must be a whole number from 1 to 100");
    }
    const std::string format =
        arguments.Has("--format") ? arguments.Value("--format") : DefaultTileFormat();
    const std::unique_ptr<const TileEncoder> encoder = TileEncoderNamed(format, quality);
    if (encoder == nullptr) {
        return ReportUsageError(kName, "--format: " + MissingTileFormat(format));
    }
    options.alpha = arguments.Has(kAlphaOption.name);
    const std::string& source = arguments.positionals[0];
    const std::string& out = arguments.positionals[1];
    const SourceHeaders headers = ReadSourceHeaders(source);
    const std::string refused = ReasonSourceRefused(source, headers, reading);
    if (!refused.empty()) {
        return ReportFailure(kName, refused + "; nothing was written");
    }
    JudgedSource judged(source.c_str(), reading);
    ProgressBar bar(!arguments.Has("--quiet"));
    options.progress = {ProgressBar::Report, &bar};
    const PyramidOutcome made = MakePyramid(judged, out, options, *encoder);
    switch (made.status) {
        case PyramidStatus::kDone:
            break;
        case PyramidStatus::kFailed:
            return ReportFailure(kName, ReasonNotWritten(made.path, made.error));
        case PyramidStatus::kNoMemory:
            return ReportFailure(kName, "not enough memory for the levels' bands");
        default:
            return ReportFailure(kName, "cannot read " + Quoted(source) + " again from its rows");
    }
    if (arguments.verbose) {
        std::printf("wrote %s and %lld tiles in %d levels under %s\n", Quoted(made.path).c_str(),
                    static_cast<long long>(made.tiles), made.levels,
                    Quoted(out + "_files").c_str());
    }
    return kExitSuccess;
}

}  // namespace

const Command& PyramidCommand() {
    static const Command command{
        kName,
        "SOURCE OUT",
        "[--tile-size N] [--overlap N] [--format F] [--quality Q] [--alpha] [--quiet] [-v]",
        "Makes the DeepZoom pyramid of SOURCE in one pass over it: OUT.dzi, and every level's\n"
        "tiles as OUT_files/LEVEL/COLUMN_ROW.EXT. Level 0 is 1 x 1 and each level above is\n"
        "twice the one below, the last SOURCE itself; each pixel of a level is the mean of\n"
        "2 x 2 of the level below it (rounded half up). Tiles are N x N from the top-left\n"
        "corner, widened by the overlap on each side that has a neighbour and cut at the\n"
        "level's edge. Each tile is put in place whole, and OUT.dzi last.\n"
        "\n"
        "  --tile-size N  the tiles' size (254 by default)\n"
        "  --overlap N    the pixels a tile shares with each neighbour (1 by default)\n"
        "  --format F     the tiles' format: bmp (24-bit), png or jpeg; this build has " +
            BuiltTileFormats() + ",\n                 and takes " + DefaultTileFormat() +
            " unless told\n"
            "  --quality Q    JPEG's quality, 1 to 100 (75 by default)\n" +
            std::string(kAlphaHelp) +
            "  --quiet        no progress bar (drawn on a terminal for work over a second)\n"
            "  -v, --verbose  say what was written\n",
        {{"--tile-size", true},
         {"--overlap", true},
         {"--format", true},
         {"--quality", true},
         {"--quiet", false},
         kAlphaOption},
        2,
        2,
        RunPyramid};
    return command;
}

}  // namespace zoro
