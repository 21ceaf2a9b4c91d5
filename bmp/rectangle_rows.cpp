/*
 * Gives a rectangle's rows bottom row first. The constructor picks one source from the format and
 * the stream: run-length decoding, file-order reading, seeking to each row, or holding every row
 * read from a pipe. Next and Skip test those sources in the same order, and given_ counts the rows
 * handed out so far. In the positioned and held cases, given_ alone decides which row comes next.
 */
#include "bmp/rectangle_rows.h"

#include <algorithm>

#include "image/bitmap_image.h"

namespace zoro {

RectangleRows::RectangleRows(Stream* stream, const BitmapFormat& format, std::int32_t first,
                             std::int32_t last, std::int32_t topY, std::int32_t bottomY) noexcept
    : count_(last - first + 1), rows_(bottomY - topY + 1), unpacker_(format) {
    const std::int64_t height = format.height;
    if (format.runLengths) {
        // Picture rows are turned into stored rows counted from the bottom; for example, with
        // height 10, topY 2 and bottomY 7, the stored rows run from 2 to 7.
        runs_.emplace(stream, format, first, last, height - 1 - bottomY, height - 1 - topY);
        allocated_ = runs_->Allocated();
    } else if (!format.topDown) {
        fileOrder_.emplace(stream, format, first, last, height - 1 - bottomY, height - 1 - topY);
        allocated_ = fileOrder_->Allocated();
    } else if (CanSeek(stream)) {
        stream_ = stream;
        // The stream stands at the first byte of the pixel data, so its current offset is where
        // stored row 0 begins.
        pixelStart_ = OffsetOf(stream);
        length_ = LengthOf(stream);
        rowBytes_ = static_cast<std::uint64_t>(format.RowBytes());
        span_ = SpanBytesOf(format, first, last);
        bottomY_ = bottomY;
        bytes_ = AllocateOwned<std::uint8_t>(span_.bytes);
        allocated_ = bytes_ != nullptr;
    } else {
        // A pipe goes on only: every row of the rectangle is held, then given bottom first.
        RowSpanReader rows(stream, format, first, last, topY, bottomY);
        held_ = AllocateOwned<Pixel>(static_cast<std::size_t>(count_) *
                                     static_cast<std::size_t>(rows_));
        heldCut_ = AllocateOwned<bool>(static_cast<std::size_t>(rows_));
        allocated_ = rows.Allocated() && held_ != nullptr && heldCut_ != nullptr;
        // Reading stops as soon as any allocation has failed, and Allocated then reports false.
        for (std::int32_t r = 0; allocated_ && r < rows_; ++r) {
            // A top-row-first file gives its rows in picture order, so held_ row r is picture row
            // topY + r.
            rows.Next(held_.get() + static_cast<std::size_t>(r) * static_cast<std::size_t>(count_));
            heldCut_[static_cast<std::size_t>(r)] = rows.LastRowCut();
        }
    }
}

const std::uint8_t* RectangleRows::Next(Pixel* span, bool pixels, std::uint8_t* into) {
    const std::uint8_t* bytes = nullptr;
    if (runs_) {
        runs_->Next(span);
        lastCut_ = runs_->LastRowCut();
    } else if (fileOrder_) {
        bytes = fileOrder_->NextBytes(span, pixels, into);
        lastCut_ = fileOrder_->LastRowCut();
    } else if (held_ != nullptr) {
        // given_ 0 takes the last held row, so rows go out bottom first.
        const auto r = static_cast<std::size_t>(rows_ - 1 - given_);
        const Pixel* row = held_.get() + r * static_cast<std::size_t>(count_);
        std::copy(row, row + count_, span);
        lastCut_ = heldCut_[r];
    } else {
        bytes = NextPositioned(span, pixels, into);
        // A positioned row is cut exactly when NextPositioned returns null.
        lastCut_ = bytes == nullptr;
    }
    ++given_;
    return bytes;
}

void RectangleRows::Skip(std::int32_t rows) {
    if (runs_) {
        runs_->Skip(rows);
    } else if (fileOrder_) {
        fileOrder_->Skip(rows);
    }
    // For the positioned and held cases nothing is read here; advancing given_ is enough, because
    // their next row is worked out from given_.
    given_ += rows;
}

// A row counts only if every byte of it is in the file, padding included.
const std::uint8_t* RectangleRows::NextPositioned(Pixel* span, bool pixels, std::uint8_t* into) {
    std::uint8_t* const bytes = into != nullptr ? into : bytes_.get();
    // In a file stored top row first, the stored index equals the picture row, so given_ 0 reads
    // row bottomY_.
    const auto stored = static_cast<std::uint64_t>(bottomY_ - given_);
    const std::uint64_t rowStart = pixelStart_ + stored * rowBytes_;
    // The whole row, padding included, must end within the file; for example, with rowBytes 12,
    // pixelStart 54 and stored row 3, rowStart is 90 and the length must be at least 102.
    const bool whole = rowStart + rowBytes_ <= length_ &&
                       ReadAt(stream_, rowStart + span_.start, bytes, span_.bytes) == span_.bytes;
    if (!whole) {
        // A cut row is given as white pixels, and no bytes are returned.
        std::fill(span, span + count_, kWhite);
        return nullptr;
    }
    if (pixels) {
        unpacker_.Unpack(bytes, span_.phase, count_, span);
    }
    return bytes;
}

}  // namespace zoro
