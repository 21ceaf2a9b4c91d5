// The list crop --regions reads: one rectangle and its destination a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/region_runs.h"

namespace zoro {

// The longest line a list may have, and the most rectangles: each is held until the pass
// is done, so a device that never ends a line, or a list without end, is turned away.
constexpr std::size_t kLongestListLine = 4096;
constexpr std::size_t kMostRegions = std::size_t{1} << 20;

// Reads the requests of a --regions file ("-": standard input, whatever it is; otherwise a
// regular file or a pipe): one "W H LEFT TOP DEST" a line, DEST the rest of the line, blank
// lines and lines starting with "#" skipped. Returns the exit status: kExitFailure with
// `error` when the file cannot be read, is of the wrong kind, or passes a bound;
// kExitUsage when a line cannot be read as a request, or two lines write one file.
int ReadRegionList(const std::string& file, std::vector<RegionJob>& jobs, std::string& error);

}  // namespace zoro
