#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

// The places where tiles of `size`, `step` apart, start along a side of `extent` pixels:
// from 0 until one reaches the end.
std::vector<std::int32_t> Starts(std::int32_t extent, std::int32_t size, std::int32_t step) {
    std::vector<std::int32_t> starts;
    for (std::int64_t at = 0;; at += step) {
        starts.push_back(static_cast<std::int32_t>(at));
        if (at + size >= extent) {
            return starts;
        }
    }
}

// The pattern with {row}, {column}, {left} and {top} replaced.
std::string TileName(std::string pattern, std::int64_t row, std::int64_t column, std::int32_t left,
                     std::int32_t top) {
    const std::pair<const char*, std::int64_t> fields[] = {
        {"{row}", row}, {"{column}", column}, {"{left}", left}, {"{top}", top}};
    for (const auto& [key, value] : fields) {
        for (std::size_t at; (at = pattern.find(key)) != std::string::npos;) {
            pattern.replace(at, std::string(key).size(), std::to_string(value));
        }
    }
    return pattern;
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
    const std::string pattern =
        arguments.Has("--name") ? arguments.Value("--name") : "tile-{row}-{column}.bmp";
    const std::string& source = arguments.positionals[0];
    const std::filesystem::path folder = arguments.positionals[1];
    const SourceHeaders headers = ReadSourceHeaders(source);
    const std::string refused = ReasonSourceRefused(source, headers, reading);
    if (!refused.empty()) {
        return ReportFailure(kName, refused + "; nothing was written");
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder)) {
        return ReportFailure(kName, "cannot make the folder " + Quoted(folder.string()) +
                                        (error ? ": " + error.message() : ""));
    }
    const bool full = reading == Reading::kFull;
    const std::int32_t pictureWidth = full ? headers.full.format.width : headers.info.biWidth;
    const std::int32_t pictureHeight = full ? headers.full.format.height : headers.info.biHeight;
    std::vector<RegionJob> jobs;
    const std::vector<std::int32_t> columns = Starts(pictureWidth, width, width - overlap);
    const std::vector<std::int32_t> rows = Starts(pictureHeight, height, height - overlap);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < columns.size(); ++column) {
            RegionJob job;
            job.request.width = width;
            job.request.height = height;
            job.request.left = columns[column];
            job.request.top = rows[row];
            job.request.edges = arguments.Has("--pad") ? EdgeRule::kRepeat : EdgeRule::kCut;
            job.destination =
                (folder / TileName(pattern, static_cast<std::int64_t>(row),
                                   static_cast<std::int64_t>(column), columns[column], rows[row]))
                    .string();
            jobs.push_back(job);
        }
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
