#include "bmp/row_span_reader.h"

#include <algorithm>

#include "image/bitmap_image.h"

namespace zoro {

RowSpanReader::RowSpanReader(Stream* stream, const PixelDataLayout& layout,
                             const BitmapImage& palette, std::int32_t first, std::int32_t last,
                             std::int64_t firstRow, std::int64_t lastRow) noexcept
    : stream_(stream),
      layout_(layout),
      indexed_(palette, IsIndexedDepth(layout.depth) ? layout.depth : 8),
      count_(last - first + 1),
      phase_(IsIndexedDepth(layout.depth) ? first % (8 / layout.depth) : 0),
      rowBytes_(static_cast<std::uint64_t>(StoredRowBytes(layout.width, layout.depth))),
      spanStart_(static_cast<std::uint64_t>(first) * static_cast<std::uint64_t>(layout.depth) / 8),
      spanBytes_(static_cast<std::size_t>(
          (static_cast<std::uint64_t>(last + 1) * static_cast<std::uint64_t>(layout.depth) + 7) /
              8 -
          spanStart_)),
      bytes_(static_cast<std::uint8_t*>(AllocateArray(spanBytes_))),
      row_(firstRow),
      firstRow_(firstRow),
      lastRow_(lastRow) {}

RowSpanReader::~RowSpanReader() {
    ReleaseArray(bytes_);
}

void RowSpanReader::Next(Pixel* span) {
    if (row_ == firstRow_) {
        Pass(static_cast<std::uint64_t>(firstRow_) * rowBytes_ + spanStart_);
    }
    // One pass over the rest of the row and the start of the next one, up to its span.
    const std::uint64_t rest = rowBytes_ - spanBytes_ - spanStart_;
    const std::size_t got = Take(spanBytes_);
    if (got == spanBytes_) {
        Pass(rest + (row_ < lastRow_ ? spanStart_ : 0));
    }
    // Only the 16-bit reads decode the pixels of a row that was cut; elsewhere a row
    // counts only if every byte of it arrived, padding included.
    const bool whole = position_ >= static_cast<std::uint64_t>(++row_) * rowBytes_;
    Decode(layout_.depth == 16 ? got : whole ? spanBytes_ : 0, span);
}

// Passes over `count` bytes; false once the file has ended, before or on the way.
bool RowSpanReader::Pass(std::uint64_t count) {
    if (EndOfStream(stream_)) {
        return false;
    }
    std::uint8_t tail[LastWord::kTailBytes];
    const std::uint64_t got =
        SkipBytes(stream_, count, tail, layout_.depth == 16 ? sizeof tail : 0);
    position_ += got;
    Track(tail + std::min<std::uint64_t>(got, sizeof tail),
          static_cast<std::size_t>(std::min<std::uint64_t>(got, sizeof tail)));
    return got == count;
}

std::size_t RowSpanReader::Take(std::size_t count) {
    if (EndOfStream(stream_)) {
        return 0;
    }
    const std::size_t got = ReadItems(bytes_, 1, count, stream_);
    position_ += got;
    Track(bytes_ + got, std::min(got, LastWord::kTailBytes));
    return got;
}

// The last `count` bytes that arrived, ending at `end`, as the 16-bit reads would keep them.
void RowSpanReader::Track(const std::uint8_t* end, std::size_t count) {
    if (layout_.depth == 16) {
        word_.Take(end - count, count, position_, rowBytes_,
                   2 * static_cast<std::uint64_t>(layout_.width));
    }
}

void RowSpanReader::Decode(std::size_t got, Pixel* span) const {
    if (layout_.depth == 16) {
        layout_.colours.UnpackArrived(bytes_, got, count_, word_.Value(), span);
        return;
    }
    if (got < spanBytes_) {
        std::fill(span, span + count_, kWhite);
        return;
    }
    UnpackStoredRow(layout_, indexed_, bytes_, phase_, count_, span);
}

}  // namespace zoro
