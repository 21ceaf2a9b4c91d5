// Everything a BMP file holds before its pixel rows, read the way the reader reads it:
// the two headers, the tests they must pass, and the colour table or the masks. The
// reader and the streaming crop share it, so both take the same files the same way.
#pragma once

#include <cstdint>

#include "bmp/header_checks.h"
#include "bmp/header_records.h"
#include "bmp/row_layouts.h"
#include "export/platform/platform.h"
#include "image/bitmap_format.h"

namespace zoro {

enum class PreambleOutcome {
    kNotBitmap,  // the first two bytes are not "BM"; nothing else was read
    kRejected,   // a header is cut short, or compression, depth or size is turned away
    kAccepted,   // the stream now stands at the gap before the pixel rows
};

// Where the pieces between the info header and the pixel rows lie, as the reader takes
// them, for headers that FindHeaderProblem accepts.
struct PreambleExtent {
    std::int64_t headerTail = 0;    // of a longer info header, consumed before the table
    std::int32_t tableEntries = 0;  // colour-table entries read
    std::int64_t maskBytes = 0;     // after the 40-byte header: 12, or 16 with alpha
    std::int64_t gapBytes = 0;      // consumed before the first row

    std::int64_t PixelStart() const {
        return kFileHeaderBytes + kInfoHeaderBytes + headerTail + 4 * std::int64_t{tableEntries} +
               maskBytes + gapBytes;
    }
};
PreambleExtent ExtentOf(const FileHeader& file, const InfoHeader& info,
                        Reading reading = Reading::kContract);

// What ReadPreamble found.
struct Preamble {
    PreambleOutcome outcome = PreambleOutcome::kRejected;
    bool headersWhole = false;  // the format's resolution is the file's
    // Accepted: the size, depth, masks and colour table, which is the file's entries, an
    // entry cut short keeping what the read left of the standard table's, then white.
    BitmapFormat format;
    std::int64_t gapBytes = 0;  // accepted: to consume before the first row; 0 or more
};

// Reads and tests the headers by the rules of `reading`, then the colour table or the
// masks. The pixel limit is the caller's to apply.
Preamble ReadPreamble(Stream* stream, Reading reading = Reading::kContract);

}  // namespace zoro
