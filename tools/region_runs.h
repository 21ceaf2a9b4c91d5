// bmptool's side of the region engine: the requests of crop --regions and tile served in
// one pass, with a progress bar, and each one that fails reported with its reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "image/bitmap_format.h"
#include "regions/region_request.h"

namespace zoro {

struct RegionJob {
    RegionRequest request;  // its path is set from `destination` when served
    std::string destination;
};

// Serves `jobs` of `source`, which the caller has checked; returns the exit status. With
// `verbose`, says what each wrote.
int ServeRegions(std::string_view command, const std::string& source, std::vector<RegionJob>& jobs,
                 Reading reading, bool quiet, bool verbose);

// Reads the requests of a --regions file ("-": standard input): one "W H LEFT TOP DEST" a
// line, DEST the rest of the line, blank lines and lines starting with "#" skipped. False
// with `error` naming the line that cannot be read.
bool ReadRegionList(const std::string& file, std::vector<RegionJob>& jobs, std::string& error);

}  // namespace zoro
