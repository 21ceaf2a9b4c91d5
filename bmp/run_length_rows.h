// RLE8 and RLE4 pixel data, decoded a row at a time in file order (bottom row first).
//
// Byte layout: pairs of bytes. A count n > 0 and a value give n pixels of the value (RLE4:
// its two halves in turn, the high one first). A 0 and an escape byte: 0 ends the row, 1
// ends the picture, 2 is followed by dx and dy and moves dx right and dy rows up, and
// n >= 3 is followed by n indices stored as they are (RLE4: n halves of bytes), padded to
// an even number of bytes.
//
// What a file gives, as the peers that read deltas rightly give it: the position runs
// through the picture row after row, so a run or a delta that passes the end of a row goes
// on in the row above, and an end of row goes to the start of the row above the one the
// last end of row or delta named. Pixels that nothing reaches (skipped by a delta, left by
// an early end or by a stream cut short) are colour-table entry 0; a run cut before its
// value writes nothing. Pixels past the picture are dropped.
//
// Memory is the span asked for: rows below and above it, and columns beside it, are
// decoded without being held, and decoding stops once the span's top row is settled.
#pragma once

#include <cstdint>

#include "bmp/row_layouts.h"
#include "image/bitmap_format.h"
#include "platform/platform.h"

namespace zoro {

class RunLengthRows {
  public:
    // `stream` stands at the first byte of the pixel data of a file of `format` (8 bits
    // for RLE8, 4 for RLE4). The span is columns `first` to `last` of stored rows
    // `firstRow` (0 is the bottom row) to `lastRow`.
    RunLengthRows(Stream* stream, const BitmapFormat& format, std::int32_t first, std::int32_t last,
                  std::int64_t firstRow, std::int64_t lastRow) noexcept;

    bool Allocated() const { return input_ != nullptr && window_ != nullptr; }

    // The span's pixels of the next stored row.
    void Next(Pixel* span);

    // Leaves out the next `rows` rows: they are decoded, as the rows after them need, but
    // not held.
    void Skip(std::int64_t rows);

    // The stream ended, before its end of picture, ahead of the row Next gave last.
    bool LastRowCut() const { return lastCut_; }

  private:
    enum class Run { kRepeat8, kRepeat4, kCopy8, kCopy4 };

    bool Settled(std::int64_t row) const;
    void PassBelow();
    void PaintWithin();
    std::uint8_t* Open(std::int64_t row);
    void Step();
    bool Byte(std::uint8_t& byte);
    void Paint(std::int64_t count, Run run, const std::uint8_t* values);
    void PaintRow(std::int64_t row, std::int64_t column, std::int64_t count, std::int64_t k,
                  Run run, const std::uint8_t* values);
    std::uint8_t* Held(std::int64_t row);
    bool Grow(std::int64_t rows);

    Stream* stream_;
    std::int64_t width_;
    std::int64_t height_;
    bool four_;
    std::int64_t first_;
    std::int64_t count_;  // columns in the span
    std::int64_t lastRow_;
    IndexedRowUnpacker unpacker_;

    OwnedArray<std::uint8_t> input_;
    std::size_t inputAt_ = 0;
    std::size_t inputEnd_ = 0;

    // Rows base_ .. top_ - 1 of the span are held, row r at slot r % capacity_.
    OwnedArray<std::uint8_t> window_;
    std::int64_t capacity_ = 0;
    std::int64_t base_;
    std::int64_t top_;
    std::int64_t next_;                // the row Next gives
    std::int64_t paintedRow_ = -1;     // the row last opened, most codes' row
    std::uint8_t* painted_ = nullptr;  // where it is held

    std::int64_t x_ = 0;  // may pass the row's end
    std::int64_t y_ = 0;
    bool done_ = false;
    bool ended_ = false;  // the stream ran out before its end of picture
    bool lastCut_ = false;
};

}  // namespace zoro
