// bmptool's side of the region engine: the requests of crop --regions and tile served in
// one pass, with a progress bar, and each one that fails reported with its reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "image/bitmap_format.h"
#include "regions/region_request.h"
#include "tools/command_line.h"
#include "tools/source_checks.h"

namespace zoro {

struct RegionJob {
    RegionRequest request;  // its path is set from `destination` when served
    std::string destination;
    std::int64_t line = 0;  // of a --regions list, where it came from
};

// How a command serves its requests.
struct RegionRun {
    Reading reading = Reading::kFull;
    bool quiet = false;             // no progress bar
    bool verbose = false;           // say what was written
    bool failOnCut = false;         // a request that needs rows the source does not hold fails
    bool cutWarned = false;         // the headers showed the source cut short, and it was said
    std::string folder;             // where the files are, for the line -v prints; may be empty
    std::int32_t pictureWidth = 0;  // the source's, as the reading judges it
    std::int32_t pictureHeight = 0;
};

// --edges repeat|cut|zeros: what a rectangle holds where it passes the picture's edge.
inline const OptionRule kEdgesOption{"--edges", true};
constexpr std::string_view kEdgesHelp =
    "  --edges RULE   where a rectangle passes the picture's edge: 'repeat' its nearest edge\n"
    "                 pixel, 'cut' it at the edge, or 'zeros' (black)\n";

// The rule --edges names, `rule` left as it is without it; on a value that names none
// reports a usage error of `command` and returns false.
bool EdgesArgument(std::string_view command, const ParsedArguments& arguments, EdgeRule& rule);

// What a rectangle that was written gives that may not be what was meant: one white pixel
// for a size below 1 x 1, or, wholly outside the picture, nothing of it but its edge pixels
// or zeros. Empty otherwise.
std::string Surprise(const RegionRequest& r, std::int32_t pictureWidth, std::int32_t pictureHeight);

// Reads the headers of SOURCE, the first argument, for a run by `reading`, and sets `run`
// from the options. A source the reading does not take is reported, and one that ends
// before its pixel data does is warned of, or refused with --fail-on-cut; false when
// reported.
bool PrepareRegionRun(std::string_view command, const ParsedArguments& arguments, Reading reading,
                      SourceHeaders& headers, RegionRun& run);

// Serves `jobs` of `source`, which the caller has checked; returns the exit status, having
// reported each cause of failure once, however many requests it failed. With `verbose`,
// says what was written: the one file, or one line for all.
int ServeRegions(std::string_view command, const std::string& source, std::vector<RegionJob>& jobs,
                 const RegionRun& run);

}  // namespace zoro
