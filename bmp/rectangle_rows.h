// The rows of a rectangle of a stored picture, bottom row first, whatever way the file
// stores them, in memory that the rectangle bounds:
//
//   bottom row first   read in file order, the rest passed over (RowSpanReader)
//   run-length coded   decoded in file order up to the rectangle's top row (RunLengthRows)
//   top row first      read row by row at their positions, bottom row first; a pipe,
//                      which cannot go back, is read in file order with the rectangle's
//                      rows held until the last of them has arrived
//
// A cut file gives what the reader gives it.
#pragma once

#include <cstdint>
#include <optional>

#include "bmp/row_layouts.h"
#include "bmp/row_span_reader.h"
#include "bmp/run_length_rows.h"
#include "image/bitmap_format.h"
#include "platform/platform.h"

namespace zoro {

class RectangleRows {
  public:
    // `stream` stands at the first byte of the pixel data of a file of `format`. The
    // rectangle is columns `first` to `last` of picture rows `topY` to `bottomY` (0 is the
    // top row of the picture).
    RectangleRows(Stream* stream, const BitmapFormat& format, std::int32_t first, std::int32_t last,
                  std::int32_t topY, std::int32_t bottomY) noexcept;

    bool Allocated() const { return allocated_; }

    // The span's pixels of the next row, from bottomY up to topY; and, where the layout reads
    // a row's stored bytes whole (not run-length, not held from a pipe), those bytes, else
    // null. With `pixels` false and bytes given, `span` is left as it was. With `into`, such
    // bytes are read there (the span's stored bytes long) rather than into memory of its own.
    const std::uint8_t* Next(Pixel* span, bool pixels = true, std::uint8_t* into = nullptr);

    // Passes over the next `rows` rows, which a row after them follows: seeked over, or
    // read and dropped, or decoded without being held.
    void Skip(std::int32_t rows);

    // The row Next gave last was cut short in the file: it holds what the reading gives
    // the missing bytes.
    bool LastRowCut() const { return lastCut_; }

  private:
    const std::uint8_t* NextPositioned(Pixel* span, bool pixels, std::uint8_t* into);

    std::optional<RowSpanReader> fileOrder_;
    std::optional<RunLengthRows> runs_;
    std::int32_t count_;  // pixels in the span
    std::int32_t rows_;   // of the rectangle
    std::int32_t given_ = 0;
    bool allocated_ = false;
    bool lastCut_ = false;

    // Top row first, positioned.
    Stream* stream_ = nullptr;
    StoredRowUnpacker unpacker_;
    std::uint64_t pixelStart_ = 0;
    std::uint64_t length_ = 0;
    std::uint64_t rowBytes_ = 0;
    SpanBytes span_{};
    std::int32_t bottomY_ = 0;
    OwnedArray<std::uint8_t> bytes_;

    // Top row first, from a pipe: the rectangle's rows, top row first, and which were cut.
    OwnedArray<Pixel> held_;
    OwnedArray<bool> heldCut_;
};

}  // namespace zoro
