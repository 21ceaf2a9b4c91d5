// Everything a BMP file holds before its pixel rows, read the way the reader reads it:
// the two headers, the tests they must pass, and the colour table or the masks. The
// reader and the streaming crop share it, so both take the same files the same way.
#pragma once

#include <cstdint>

#include "bmp/header_checks.h"
#include "bmp/header_records.h"
#include "bmp/info_header_variants.h"
#include "bmp/row_layouts.h"
#include "image/bitmap_format.h"
#include "platform/platform.h"

namespace zoro {

enum class PreambleOutcome {
    kNotBitmap,  // the first two bytes are not "BM"; nothing else was read
    kRejected,   // a header is cut short, or compression, depth or size is turned away
    kAccepted,   // the stream now stands at the gap before the pixel rows
};

// Where the pieces between the info header and the pixel rows lie, as the reader takes
// them, for headers that FindHeaderProblem accepts.
struct PreambleExtent {
    std::int64_t headerBytes = kInfoHeaderBytes;  // of the info header, read as one record
    std::int64_t headerTail = 0;    // of a longer info header, consumed before the table
    std::int32_t tableEntries = 0;  // colour-table entries read
    std::int32_t entryBytes = 4;    // 3 after an OS/2 1.x header
    std::int64_t maskBytes = 0;     // after a 40-byte header: 12, or 16 with alpha
    std::int64_t gapBytes = 0;      // consumed before the first row

    std::int64_t PixelStart() const {
        return kFileHeaderBytes + headerBytes + headerTail +
               std::int64_t{entryBytes} * tableEntries + maskBytes + gapBytes;
    }
};
// The contract's reading: the info header read as 40 bytes.
PreambleExtent ExtentOf(const FileHeader& file, const InfoHeader& info);

// The full reading: the header read whole, masks after a 40-byte header, then the table of
// biClrUsed entries (2^depth when 0 or more), as far as bfOffBits leaves room, and the
// rows from bfOffBits, or right after what comes before them if it points inside that.
PreambleExtent FullExtentOf(const FileHeader& file, const InfoHeaderVariant& header);

// What ReadPreamble found.
struct Preamble {
    PreambleOutcome outcome = PreambleOutcome::kRejected;
    bool headersWhole = false;  // the format's resolution is the file's
    FileHeader file;            // as far as it was read
    // Rejected: the rule the headers break, or kNone when they were not read whole.
    HeaderProblem problem = HeaderProblem::kNone;
    // The info header as the reading read it; the fields past 40 bytes in the full one.
    InfoHeaderVariant header;
    // Accepted: the size, depth, masks and colour table. The contract's table is the file's
    // entries, an entry cut short keeping what the read left of the standard table's, then
    // white; the full reading's is the file's entries, then grey (i, i, i) for index i.
    BitmapFormat format;
    std::int64_t gapBytes = 0;    // accepted: to consume before the first row; 0 or more
    std::int64_t pixelStart = 0;  // accepted: the file offset of the first stored row
};

// Reads and tests the headers by the rules of `reading`, then the colour table or the
// masks. The pixel limit is the caller's to apply.
Preamble ReadPreamble(Stream* stream, Reading reading = Reading::kContract);

// True when both readings take a file and give it the same pixels: the same size, depth,
// storage, colour table and first row, at any depth but 16, whose channels the readings
// scale apart.
bool ReadingsAgree(const Preamble& contract, const Preamble& full) noexcept;

}  // namespace zoro
