// LoadFromFile: reads a BMP file strictly in sequence, from the headers to the last row.
//
// Byte layout (all words little-endian):
//   0   file header, 14 bytes    "BM", bfSize, two reserved words, bfOffBits
//   14  info header, 40 bytes    biSize, width, height, planes, depth, compression, ...;
//                                only these 40 bytes are read, whatever biSize says
//   ..  colour table             1, 4 and 8 bits: blue, green, red and a fourth byte,
//                                kept as the entry's alpha
//   ..  masks                    16 bits with bit fields: red, green, blue, 32 bits each,
//                                of which the low 16 are used
//   ..  pixel rows               bottom row first, each padded to a multiple of 4 bytes
//
// Accepted: "BM"; whole headers; 1, 4, 8, 16, 24 or 32 bits per pixel; no compression,
// or bit fields at 16 bits (without them 16 bits is 5-5-5); width and height above 0;
// at most kMaxPixelCount (2^28) pixels. bfSize, planes, biSizeImage and biClrUsed are not
// looked at, nor biSize but for where the table starts. Refused: RLE, other compressions,
// top-down files (negative height), other depths.
//
// Where things start: the table begins after the whole info header (biSize, at least 40)
// and holds the whole entries that fit before bfOffBits, at most 2^depth; the entries it
// lacks are white. Masks follow the 40-byte header. The rows start at bfOffBits, read as a
// signed 32-bit value, except that at 1, 4 and 8 bits one inside the table is rounded down
// to a whole entry and one that leaves no room for an entry means no table and rows from
// byte 54, and at 16, 24 and 32 bits one below byte 54 (66 after masks) means rows from
// there. ExtentOf (bmp/file_preamble) is that rule, for the reader and the crop alike.
//
// A file cut short: the rows that arrived whole are decoded, the first row that did not
// and every row above it are white; at 16 bits every word that did not arrive takes the
// colour of the word the reads left behind (LastWord). Table entries the file ends before
// keep the standard table's colours; an entry cut in two keeps what the read left in it.
//
// The full reading (Reading::kFull) reads the info header by its size (bmp/info_header_
// variants: OS/2 1.x and 2.x, 52, 56, V4, V5), takes the masks inside it or after a 40-byte
// one, at 16 and 32 bits and with alpha, each channel scaled to 0..255; a table of
// biClrUsed entries as far as bfOffBits leaves room, grey past it; rows from bfOffBits,
// or right after the table if it points inside; rows stored either way up; and RLE8 and
// RLE4 (bmp/run_length_rows). It refuses JPEG, PNG, CMYK, Huffman 1D, RLE24, top-down
// run-length files and masks with gaps, each with its HeaderProblem. A cut file: rows not
// held whole are white at every depth; a run-length stream leaves what it did not reach at
// table entry 0.
//
// Outcomes: true with the picture; false with the image untouched when the bytes the file
// begins with differ from "BM"; false with a 1 x 1 image at 1 bit for every other refusal,
// including a file that ends within "BM", a file that cannot be opened and a grid that
// cannot be allocated (a refusal after whole headers keeps the file's resolution).
#include <algorithm>
#include <cstdint>

#include "bmp/file_preamble.h"
#include "bmp/row_blocks.h"
#include "bmp/row_layouts.h"
#include "bmp/run_length_rows.h"
#include "image/bitmap_image.h"
#include "platform/platform.h"

namespace zoro {

namespace {

// Decodes one 16-bit row of which `got` bytes arrived. Once the file has ended, every
// remaining pixel takes the colour of the word the reads left behind.
void DecodeWordRow(const std::uint8_t* bytes, std::size_t got, const BitmapFormat& format,
                   const WordColours& words, LastWord& word, Pixel* row) {
    const std::size_t tail = std::min(got, LastWord::kTailBytes);
    word.Take(bytes + got - tail, tail, got, static_cast<std::uint64_t>(format.RowBytes()),
              2 * static_cast<std::uint64_t>(format.width));
    words.UnpackArrived(bytes, got, format.width, word.Value(), row);
}

// The rows in file order (bottom row first unless stored top-down) into a grid that was
// not cleared: every byte of every pixel is set, which together is what a white Resize
// followed by decoding gives. Rows of a cut file are white from the first row that did
// not arrive whole, except at 16 bits in the contract's reading.
void ReadRows(const BitmapFormat& format, RowBlockReader& rows, Pixel* grid) {
    const StoredRowUnpacker unpacker(format);
    const std::int32_t width = format.width;
    const std::int32_t height = format.height;
    const auto rowBytes = static_cast<std::size_t>(format.RowBytes());
    auto row = [&](std::int32_t stored) {
        const std::int32_t y = format.topDown ? stored : height - 1 - stored;
        return grid + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    };
    const bool lastWordRule = format.depth == 16 && !format.scaledChannels;
    LastWord word;
    std::int32_t stored = 0;
    for (; stored < height; ++stored) {
        std::size_t got = 0;
        const std::uint8_t* bytes = rows.Next(got);
        if (lastWordRule) {
            DecodeWordRow(bytes, got, format, unpacker.Words(), word, row(stored));
            continue;
        }
        if (got < rowBytes) {
            break;
        }
        unpacker.Unpack(bytes, 0, width, row(stored));
    }
    // Stored row `stored` and every one after it were not decoded.
    const std::int32_t missing = height - stored;
    Pixel* first = format.topDown ? row(stored) : grid;
    std::fill(first, first + static_cast<std::size_t>(missing) * static_cast<std::size_t>(width),
              kWhite);
}

}  // namespace

bool BitmapImage::LoadFromFile(const char* path) {
    return LoadFromFile(path, Reading::kContract);
}

bool BitmapImage::LoadFromFile(const char* path, Reading reading) {
    const OwnedStream stream = Open(path, "rb");
    auto reject = [this] {
        Resize(1, 1);
        ChangeDepth(1);
        return false;
    };
    if (stream == nullptr) {
        return reject();
    }
    const Preamble preamble = ReadPreamble(stream.get(), reading);
    const BitmapFormat& format = preamble.format;
    if (preamble.outcome == PreambleOutcome::kNotBitmap) {
        return false;
    }
    // A refusal after whole headers keeps the file's resolution.
    if (preamble.headersWhole) {
        SetPelsPerMeter(format.xPelsPerMeter, format.yPelsPerMeter);
    }
    // A grid or a row block that cannot be had turns the file away: true would report an
    // image that was never read.
    if (preamble.outcome == PreambleOutcome::kRejected ||
        std::int64_t{format.width} * format.height > kMaxPixelCount ||
        !ReplaceGrid(format.width, format.height)) {
        return reject();
    }
    ChangeDepth(format.depth);
    std::copy(format.table, format.table + format.TableEntries(), format_.table);
    // The reader goes strictly in sequence: the gap is read, not seeked over.
    SkipBytes(stream.get(), static_cast<std::uint64_t>(preamble.gapBytes), nullptr, 0,
              Passing::kReadThrough);
    if (format.runLengths) {
        RunLengthRows rows(stream.get(), format, 0, format.width - 1, 0, format.height - 1);
        if (!rows.Allocated()) {
            return reject();
        }
        // Stored bottom row first, always.
        for (std::int32_t y = format.height - 1; y >= 0; --y) {
            rows.Next(Row(y));
        }
        return true;
    }
    RowBlockReader rows(stream.get(), static_cast<std::size_t>(format.RowBytes()), format.height);
    if (!rows.Allocated()) {
        return reject();
    }
    ReadRows(format, rows, Row(0));
    return true;
}

}  // namespace zoro
