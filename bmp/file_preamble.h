// Everything a BMP file holds before its pixel rows, read the way the reader reads it:
// the two headers, the tests they must pass, and the colour table or the masks. The
// reader and the streaming crop share it, and the unpacking of a row of the layout it
// finds, so both take the same files the same way.
#pragma once

#include <cstdint>

#include "bmp/header_records.h"
#include "bmp/row_layouts.h"
#include "export/platform.h"

namespace zoro {

class BitmapImage;

enum class PreambleOutcome {
    kNotBitmap,  // the first two bytes are not "BM"; nothing else was read
    kRejected,   // a header is cut short, or compression, depth or size is turned away
    kAccepted,   // the stream now stands at the gap before the pixel rows
};

// What the rows of an accepted file look like.
struct PixelDataLayout {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::int32_t depth = 1;
    std::int64_t gapBytes = 0;  // to consume before the first row; 0 or more
    WordColours colours;        // 16 bits only
};

// Unpacks `count` pixels of a stored row of `layout` that arrived whole, the first being
// pixel `phase` of the first byte (1, 4 and 8 bits only); `indexed` colours the indices.
void UnpackStoredRow(const PixelDataLayout& layout, const IndexedRowUnpacker& indexed,
                     const std::uint8_t* bytes, std::int32_t phase, std::int32_t count, Pixel* row);

// Where the pieces between the info header and the pixel rows lie, as the reader takes
// them, for headers that FindHeaderProblem accepts.
struct PreambleExtent {
    std::int64_t headerTail = 0;    // of a longer info header, consumed before the table
    std::int32_t tableEntries = 0;  // colour-table entries read
    std::int64_t maskBytes = 0;     // the three masks of a 16-bit bit-field file
    std::int64_t gapBytes = 0;      // consumed before the first row

    std::int64_t PixelStart() const {
        return kFileHeaderBytes + kInfoHeaderBytes + headerTail + 4 * std::int64_t{tableEntries} +
               maskBytes + gapBytes;
    }
};
PreambleExtent ExtentOf(const FileHeader& file, const InfoHeader& info);

// Reads and tests the headers. From the point the headers are whole, `image` takes the
// file's resolution; once they pass the tests, its depth; and for an indexed file, the
// colour table into its palette. Its pixels are not touched, and the
// pixel limit is the caller's to apply.
PreambleOutcome ReadPreamble(Stream* stream, BitmapImage& image, PixelDataLayout& layout);

// Consumes `count` bytes by reading them through a small buffer, so that no header value
// decides an allocation. As with one read of them, nothing is read once the file has ended.
void DropBytes(Stream* stream, std::int64_t count);

}  // namespace zoro
