// One pass over a BMP file serves any number of rectangles, to files or to memory.
//
// The source is read once in the order its rows are stored (rows stored top row first, by
// position), and only the rows and columns some request needs are decoded. Memory is
// bounded by the requests: the decoded span of one source row and, for each open request,
// one block of output rows. A file is opened when its first row (its bottom one) arrives
// and put in place after its last, so a grid of tiles holds one band open at a time; where
// more would be open at once than the process may have descriptors, the requests are
// served in further passes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bmp/source_judgement.h"
#include "image/bitmap_format.h"
#include "regions/region_request.h"
#include "regions/row_pass.h"

namespace zoro {

struct RegionOptions {
    Reading reading = Reading::kFull;
    // Called after each source row with the rows done and their total; false cancels.
    // Requests finished before stay done; the rest are cancelled, their files untouched.
    bool (*progress)(void* context, std::int64_t done, std::int64_t total) = nullptr;
    void* context = nullptr;
    // The most output, summed over the requests in order; -1 for no limit. The request
    // that passes it, and every one after it, is not served (kOverLimit).
    std::int64_t maxPixels = -1;
    std::int64_t maxBytes = -1;
    // BMPCrop's rule: a source that cannot be read is one white pixel.
    bool whiteForUnreadable = false;
    // A request that needs a row the source holds cut short fails (kSourceCut), its file
    // untouched, instead of taking what the reading gives.
    bool failOnCut = false;
    // A file may take the zeros rule, black where the rectangle passes the picture's edge;
    // otherwise it is for memory only, as the C library's interface has it.
    bool zerosToFiles = false;
    // Whether the source's rows are read on a second thread while the requests take the
    // rows before.
    ReadAhead readAhead = ReadAhead::kWhenLarge;
    // Let go of the source once its rows are read, before the last files are put in
    // place, so that a destination that is the source itself can replace it.
    bool releaseAfterPass = false;
};

// Serves `count` requests of the file at `path`, each outcome beside its request. True when
// every request is done.
bool CutRegions(const char* path, const RegionRequest* requests, RegionOutcome* outcomes,
                std::size_t count, const RegionOptions& options) noexcept;

// The same on a source opened and judged before, by the options' reading; it stays open
// unless the options say otherwise, and further calls read it again from its rows.
bool CutRegions(JudgedSource& source, const RegionRequest* requests, RegionOutcome* outcomes,
                std::size_t count, const RegionOptions& options) noexcept;

}  // namespace zoro
