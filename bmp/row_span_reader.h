// The pixels of a span of columns, row after row, for a caller that needs a few columns
// of a few rows of a file of any size: it reads the bytes of those columns, passes over the
// rest, and gives exactly what LoadFromFile would have put there.
#pragma once

#include <cstdint>

#include "bmp/row_layouts.h"
#include "image/bitmap_format.h"
#include "platform/platform.h"

namespace zoro {

// Where a span of columns lies in a stored row: its first byte, its bytes, and its first
// pixel within that byte (1, 4 and 8 bits; 0 otherwise).
struct SpanBytes {
    std::uint64_t start;
    std::size_t bytes;
    std::int32_t phase;
};
SpanBytes SpanBytesOf(const BitmapFormat& format, std::int32_t first, std::int32_t last) noexcept;

// Rows come in file order (bottom row first); what lies outside the span is passed over
// without being read wherever the stream allows it. A cut file
// gives what the reader gives: the first row that does not arrive whole and every row
// after it are white; at 16 bits, each pixel whose word did not arrive takes the colour
// of the word the reads left behind, by the contract's reading.
class RowSpanReader {
  public:
    // `stream` stands at the first stored row of a file of `format`. The span is columns
    // `first` to `last`, of stored rows `firstRow` (0 is the bottom row) to `lastRow`.
    RowSpanReader(Stream* stream, const BitmapFormat& format, std::int32_t first, std::int32_t last,
                  std::int64_t firstRow, std::int64_t lastRow) noexcept;

    bool Allocated() const { return bytes_ != nullptr; }

    // The span's pixels of the next row.
    void Next(Pixel* span);

    // The same, and the span's stored bytes where the row arrived whole (null otherwise,
    // when `span` holds what the reader gives). With `pixels` false a whole row is not
    // decoded: its bytes alone are wanted. With `into`, the bytes are read there (the
    // span's bytes long) rather than into the reader's own row.
    const std::uint8_t* NextBytes(Pixel* span, bool pixels, std::uint8_t* into = nullptr);

    // Passes over the next `rows` rows, which a row after them follows.
    void Skip(std::int64_t rows);

    // The row Next gave last was not in the file whole: what it holds is the reader's rule.
    bool LastRowCut() const { return lastCut_; }

  private:
    bool Pass(std::uint64_t count);
    std::size_t Take(std::size_t count, std::uint8_t* bytes);
    void Track(const std::uint8_t* end, std::size_t count);
    void Decode(std::size_t got, Pixel* span, const std::uint8_t* bytes) const;

    Stream* stream_;
    std::int32_t width_;  // of the stored rows
    bool lastWordRule_;   // 16 bits, contract's reading
    StoredRowUnpacker unpacker_;
    std::int32_t count_;      // pixels in the span
    std::uint64_t rowBytes_;  // stored bytes of a row
    SpanBytes span_;
    OwnedArray<std::uint8_t> bytes_;  // the span's bytes of one row
    std::int64_t row_;                // the next row
    std::int64_t firstRow_;
    std::int64_t lastRow_;
    std::uint64_t position_ = 0;  // bytes into the pixel data
    LastWord word_;
    bool lastCut_ = false;
};

}  // namespace zoro
