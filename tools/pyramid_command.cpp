/*
 * Implements the pyramid command. RunPyramid checks the layout, tile, colour, quality, format and
 * viewer options before the source is opened, then refuses an unusable source. It hands a
 * JudgedSource to MakePyramid or MakePyramidWithPage with a progress bar, then turns the outcome's
 * status into an exit status and message. PyramidCommand builds the command's description once,
 * and its help names the tile formats built in and where the viewer is, if it was found.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "pyramids/pyramid.h"
#include "pyramids/pyramid_viewer.h"
#include "pyramids/tile_codecs.h"
#include "tools/commands.h"
#include "tools/cut_sources.h"
#include "tools/destination_checks.h"
#include "tools/progress_bar.h"
#include "tools/viewer_location.h"

namespace zoro {

namespace {

constexpr std::string_view kName = "pyramid";

// "R,G,B", each from 0 to 255.
bool ParseColour(const std::string& text, Pixel& colour) {
    // Each pass reads up to the next comma or the end. `at` becomes text.size() + 1 only after a
    // field that ran to the end.
    std::int32_t channels[3] = {};
    std::size_t at = 0;
    for (std::int32_t& channel : channels) {
        // A field after one that ended the text means fewer than three were given. For example,
        // "1,2" reaches the third field with `at` 4, past the size 3.
        if (at > text.size()) {
            return false;
        }
        const std::size_t end = std::min(text.find(',', at), text.size());
        if (!ParseWholeNumber(text.substr(at, end - at), channel) || channel < 0 || channel > 255) {
            return false;
        }
        at = end + 1;
    }
    // Only a third field that ran to the end leaves `at` at size + 1. "1,2,3,4" leaves it at 6
    // against a size of 7 and is refused.
    if (at != text.size() + 1) {
        return false;
    }
    // Pixel takes the channels in the text's order reversed, blue first, with 255 as the fourth
    // value.
    colour = Pixel{static_cast<std::uint8_t>(channels[2]), static_cast<std::uint8_t>(channels[1]),
                   static_cast<std::uint8_t>(channels[0]), 255};
    return true;
}

// The named whole number from `least` up, or `fallback` without the option.
bool SizeOption(const ParsedArguments& arguments, std::string_view name, std::int32_t least,
                std::int32_t fallback, std::int32_t& value) {
    // An absent option always succeeds with the fallback. A false return means the option was
    // given but is not a whole number from `least`.
    value = fallback;
    return !arguments.Has(name) ||
           (ParseWholeNumber(arguments.Value(name), value) && value >= least);
}

// Whether this bmptool has the viewer, for its help.
std::string ViewerNote() {
    const ViewerLocation viewer = FindViewer();
    if (viewer.problem.empty()) {
        // The folder is indented onto its own line to sit under the help's option column.
        return "the viewer's files come from\n                 " + Quoted(viewer.folder);
    }
    return "this bmptool has no viewer: the build\n                 fetches it where npm is "
           "found (Debian: nodejs), or ZORO_VIEWER_DIR\n                 names a folder that "
           "holds it";
}

int RunPyramid(const ParsedArguments& arguments) {
    // Options are all checked before the source's headers are read, so a usage error is reported
    // without opening the source.
    Reading reading = Reading::kFull;
    if (!ReadingArgument(kName, arguments, reading)) {
        return kExitUsage;
    }
    PyramidOptions options;
    const std::string layout = arguments.Has("--layout") ? arguments.Value("--layout") : "dz";
    if (layout != "dz" && layout != "google") {
        return ReportUsageError(kName, "--layout must be dz or google, not " + Quoted(layout));
    }
    // The layout picks the defaults below: DeepZoom uses 254-pixel tiles with overlap 1, Google
    // uses 256 with none.
    const bool google = layout == "google";
    options.layout = google ? PyramidLayout::kGoogle : PyramidLayout::kDeepZoom;
    // The overlap must stay below the tile size. For example, --tile-size 1 allows only --overlap
    // 0.
    if (!SizeOption(arguments, "--tile-size", 1, google ? 256 : 254, options.tileSize) ||
        !SizeOption(arguments, "--overlap", 0, google ? 0 : 1, options.overlap) ||
        options.overlap >= options.tileSize) {
        return ReportUsageError(kName,
                                "--tile-size must be a whole number from 1, and --overlap one "
                                "from 0 to less than the tile size");
    }
    // Only an explicit overlap reaches this refusal, since Google's default overlap is already 0.
    if (google && options.overlap != 0) {
        return ReportUsageError(kName, "Google's tiles do not overlap");
    }
    if (arguments.Has("--background") &&
        !ParseColour(arguments.Value("--background"), options.background)) {
        return ReportUsageError(kName, "--background must be R,G,B, each from 0 to 255");
    }
    // Quality is checked even when the format is not JPEG, so a bad --quality fails for every
    // format.
    std::int32_t quality = 75;
    if (!SizeOption(arguments, "--quality", 1, 75, quality) || quality > 100) {
        return ReportUsageError(kName, "--quality must be a whole number from 1 to 100");
    }
    const std::string format =
        arguments.Has("--format") ? arguments.Value("--format") : DefaultTileFormat();
    // A null encoder means none was found for this format and quality. It is reported before the
    // source is read.
    const std::unique_ptr<const TileEncoder> encoder = TileEncoderNamed(format, quality);
    if (encoder == nullptr) {
        return ReportUsageError(kName, "--format: " + MissingTileFormat(format));
    }
    options.alpha = arguments.Has(kAlphaOption.name);
    const bool page = arguments.Has("--viewer");
    if (page && google) {
        return ReportUsageError(kName,
                                "--viewer shows DeepZoom pyramids alone (the viewer "
                                "would stretch Google's padded edge tiles)");
    }
    // RunPyramid reads both positionals without a check.
    const std::string& source = arguments.positionals[0];
    const std::string& out = arguments.positionals[1];
    const SourceHeaders headers = ReadSourceHeaders(source);
    // An empty reason means the source can be read under the chosen reading.
    const std::string refused = ReasonSourceRefused(source, headers, reading);
    if (!refused.empty()) {
        return ReportFailure(kName, refused + "; nothing was written");
    }
    // A refusal here returns kExitFailure without a message from this function.
    if (!AcceptCutSource(kName, arguments, source, headers, reading)) {
        return kExitFailure;
    }
    // The viewer is looked for only with --viewer. Without it, the default ViewerLocation's
    // problem is empty and the check below passes.
    const ViewerLocation viewer = page ? FindViewer() : ViewerLocation{};
    if (!viewer.problem.empty()) {
        return ReportFailure(kName, "--viewer: " + viewer.problem + "; nothing was written");
    }
    JudgedSource judged(source.c_str(), reading);
    // The bar's address is the callback's context, so the bar must outlive the pass below. Its
    // destructor ends its line if one was drawn.
    ProgressBar bar(!arguments.Has("--quiet"));
    options.progress = {ProgressBar::Report, &bar};
    // The page is named after the source's file name alone; for example, "scans/map.bmp" gives
    // "map.bmp".
    const PyramidOutcome made =
        page ? MakePyramidWithPage(judged, out, options, *encoder, viewer.folder,
                                   std::filesystem::u8path(source).filename().u8string())
             : MakePyramid(judged, out, options, *encoder);
    // kFailed carries the path and error that stopped the writing. Any status besides the three
    // named means the source could not be read again from its rows.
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
        // DeepZoom tiles sit under OUT_files with the descriptor at made.path. Google tiles sit
        // under OUT itself, with no descriptor named.
        std::printf("wrote %lld tiles in %d levels under %s%s\n",
                    static_cast<long long>(made.tiles), made.levels,
                    Quoted(google ? out : out + "_files").c_str(),
                    google ? "" : (", and " + Quoted(made.path)).c_str());
        if (page) {
            std::printf("and the page %s, its viewer in %s\n", Quoted(ViewerPagePath(out)).c_str(),
                        Quoted(ViewerFolderPath(out)).c_str());
        }
    }
    return kExitSuccess;
}

}  // namespace

const Command& PyramidCommand() {
    // The description is built once, on the first call, so FindViewer and the format list are
    // consulted only then. Options marked true take a value, as the help shows, and --quiet and
    // --viewer take none.
    static const Command command{
        kName,
        "SOURCE OUT",
        "[--layout dz|google] [--tile-size N] [--overlap N] [--format F] [--quality Q] "
        "[--background R,G,B] [--alpha] [--viewer] [--quiet] [-v]",
        "Makes the pyramid of SOURCE in one pass over it: every zoom level, tiled. Level 0 is\n"
        "1 x 1 and each level above is twice the one below, the last SOURCE itself; each pixel\n"
        "of a level is the mean of 2 x 2 of the level below it (rounded half up). Tiles are\n"
        "N x N from the top-left corner; each is put in place whole.\n"
        "\n"
        "  dz      DeepZoom: OUT.dzi, written last, and OUT_files/LEVEL/COLUMN_ROW.EXT, every\n"
        "          level; tiles widened by the overlap on each side that has a neighbour and\n"
        "          cut at the level's edge\n"
        "  google  OUT/Z/Y/X.EXT, from the level that fits one tile (z 0); edge tiles padded\n"
        "          to full size with the background\n"
        "\n"
        "  --layout L     dz (the default) or google\n"
        "  --tile-size N  the tiles' size (254 by default, 256 for google)\n"
        "  --overlap N    the pixels a tile shares with each neighbour (1 by default; dz only)\n"
        "  --background C google's padding, R,G,B (255,255,255 by default)\n"
        "  --format F     the tiles' format: bmp (24-bit), png or jpeg; this build has " +
            BuiltTileFormats() + ",\n                 and takes " + DefaultTileFormat() +
            " unless told\n"
            "  --quality Q    JPEG's quality, 1 to 100 (75 by default)\n" +
            std::string(kAlphaHelp) + std::string(kFailOnCutHelp) +
            "  --viewer       also OUT.html, a page that shows the pyramid in a browser opened\n"
            "                 from the disk, no server needed, with the viewer's files in\n"
            "                 OUT_viewer/ (dz only); " +
            ViewerNote() +
            "\n"
            "  --quiet        no progress bar (drawn on a terminal for work over a second)\n"
            "  -v, --verbose  say what was written\n",
        {{"--layout", true},
         {"--background", true},
         {"--tile-size", true},
         {"--overlap", true},
         {"--format", true},
         {"--quality", true},
         {"--quiet", false},
         {"--viewer", false},
         kAlphaOption,
         kFailOnCutOption},
        2,
        2,
        RunPyramid};
    return command;
}

}  // namespace zoro
