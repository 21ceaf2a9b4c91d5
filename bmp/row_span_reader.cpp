#include "bmp/row_span_reader.h"

#include <algorithm>

#include "image/bitmap_image.h"

namespace zoro {

SpanBytes SpanBytesOf(const BitmapFormat& format, std::int32_t first, std::int32_t last) noexcept {
    const auto depth = static_cast<std::uint64_t>(format.depth);
    const std::uint64_t start = static_cast<std::uint64_t>(first) * depth / 8;
    const std::uint64_t end = (static_cast<std::uint64_t>(last + 1) * depth + 7) / 8;
    return {start, static_cast<std::size_t>(end - start),
            IsIndexedDepth(format.depth) ? first % (8 / format.depth) : 0};
}

RowSpanReader::RowSpanReader(Stream* stream, const BitmapFormat& format, std::int32_t first,
                             std::int32_t last, std::int64_t firstRow,
                             std::int64_t lastRow) noexcept
    : stream_(stream),
      width_(format.width),
      lastWordRule_(format.depth == 16 && !format.scaledChannels),
      unpacker_(format),
      count_(last - first + 1),
      rowBytes_(static_cast<std::uint64_t>(format.RowBytes())),
      span_(SpanBytesOf(format, first, last)),
      bytes_(AllocateOwned<std::uint8_t>(span_.bytes)),
      row_(firstRow),
      firstRow_(firstRow),
      lastRow_(lastRow) {}

void RowSpanReader::Next(Pixel* span) {
    NextBytes(span, true);
}

const std::uint8_t* RowSpanReader::NextBytes(Pixel* span, bool pixels, std::uint8_t* into) {
    std::uint8_t* const bytes = into != nullptr ? into : bytes_.get();
    if (row_ == firstRow_) {
        Pass(static_cast<std::uint64_t>(firstRow_) * rowBytes_ + span_.start);
    }
    // One pass over the rest of the row and the start of the next one, up to its span.
    const std::uint64_t rest = rowBytes_ - span_.bytes - span_.start;
    const std::size_t got = Take(span_.bytes, bytes);
    if (got == span_.bytes) {
        Pass(rest + (row_ < lastRow_ ? span_.start : 0));
    }
    // Only the 16-bit reads decode the pixels of a row that was cut; elsewhere a row
    // counts only if every byte of it arrived, padding included.
    const bool whole = position_ >= static_cast<std::uint64_t>(++row_) * rowBytes_;
    lastCut_ = !whole || got != span_.bytes;
    if (whole && got == span_.bytes && !lastWordRule_) {
        if (pixels) {
            unpacker_.Unpack(bytes, span_.phase, count_, span);
        }
        return bytes;
    }
    Decode(lastWordRule_ ? got : whole ? span_.bytes : 0, span, bytes);
    return nullptr;
}

void RowSpanReader::Skip(std::int64_t rows) {
    if (row_ == firstRow_) {
        Pass(static_cast<std::uint64_t>(firstRow_) * rowBytes_ + span_.start);
    }
    Pass(static_cast<std::uint64_t>(rows) * rowBytes_);
    row_ += rows;
}

// Passes over `count` bytes; false once the file has ended, before or on the way.
bool RowSpanReader::Pass(std::uint64_t count) {
    if (EndOfStream(stream_)) {
        return false;
    }
    std::uint8_t tail[LastWord::kTailBytes];
    const std::uint64_t got = SkipBytes(stream_, count, tail, lastWordRule_ ? sizeof tail : 0);
    position_ += got;
    Track(tail + std::min<std::uint64_t>(got, sizeof tail),
          static_cast<std::size_t>(std::min<std::uint64_t>(got, sizeof tail)));
    return got == count;
}

std::size_t RowSpanReader::Take(std::size_t count, std::uint8_t* bytes) {
    if (EndOfStream(stream_)) {
        return 0;
    }
    const std::size_t got = ReadItems(bytes, 1, count, stream_);
    position_ += got;
    Track(bytes + got, std::min(got, LastWord::kTailBytes));
    return got;
}

// The last `count` bytes that arrived, ending at `end`, as the 16-bit reads would keep them.
void RowSpanReader::Track(const std::uint8_t* end, std::size_t count) {
    if (lastWordRule_) {
        word_.Take(end - count, count, position_, rowBytes_,
                   2 * static_cast<std::uint64_t>(width_));
    }
}

void RowSpanReader::Decode(std::size_t got, Pixel* span, const std::uint8_t* bytes) const {
    if (lastWordRule_) {
        unpacker_.Words().UnpackArrived(bytes, got, count_, word_.Value(), span);
        return;
    }
    if (got < span_.bytes) {
        std::fill(span, span + count_, kWhite);
        return;
    }
    unpacker_.Unpack(bytes, span_.phase, count_, span);
}

}  // namespace zoro
