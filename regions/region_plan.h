// A request as a pass serves it: where its rectangle lies once the picture's size is known,
// which picture rows and columns it needs, and its output, opened with its first row and
// finished with its last.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "bmp/row_blocks.h"
#include "image/bitmap_format.h"
#include "platform/platform.h"
#include "regions/block_shelf.h"
#include "regions/box_reduction.h"
#include "regions/region_request.h"
#include "regions/row_pass.h"

namespace zoro {

// The first consumer of the row pass.
class RegionPlan final : public RowConsumer {
  public:
    // With `failOnCut`, a row cut short in the source fails the request instead of being
    // taken as the reading gives it; with `zerosToFiles`, a file may take the zeros rule.
    RegionPlan(const RegionRequest& request, RegionOutcome& outcome, bool failOnCut,
               bool zerosToFiles) noexcept;

    RegionOutcome& Outcome() { return *outcome_; }
    bool ToFile() const { return request_->path != nullptr; }

    // The output asked for, before any cut: what the limits count (a file at the depth
    // asked for).
    std::int64_t Pixels() const;
    std::int64_t Bytes() const;

    // Fits the rectangle to a picture of `format`, and clears memory that zeros fill. A
    // file's block comes from `shelf` and goes back to it.
    void Place(const BitmapFormat& format, BlockShelf* shelf) noexcept;

    // Pending, with rows of the picture still to read.
    bool Needs() const override;
    std::int32_t FirstX() const override { return firstX_; }
    std::int32_t LastX() const override { return lastX_; }
    std::int32_t FirstY() const override { return firstY_; }
    std::int32_t LastY() const override { return lastY_; }
    bool TakesStoredRows() const override { return true; }

    // A picture row has arrived, bottom first: every output row made from it is made. A
    // row cut short in the source is noted, or fails the request.
    void TakeRow(const PassRow& row) noexcept override;

    // The pass is over: a complete request is done, its file put in place; any other was
    // cancelled or failed, its file untouched.
    void Finish(bool cancelled) noexcept;

    void Fail(RegionStatus status) noexcept;

    // The file is put in place when the pass ends, after the source is let go, rather
    // than after its last row.
    void DeferClose() { deferred_ = true; }

  private:
    // The picture row output row `j` (top first) is made from; -1 where zeros fill it.
    std::int32_t SourceRow(std::int32_t j) const;
    bool Start() noexcept;
    void MakeRow(const Pixel* span, std::int32_t spanX, const std::uint8_t* bytes) noexcept;
    void ReduceRow(const Pixel* span, std::int32_t spanX, const std::uint8_t* bytes) noexcept;
    void CellRowDone() noexcept;
    void OutsideRow() noexcept;
    bool Pending() const { return outcome_->status == RegionStatus::kPending; }
    void PutRow(const Pixel* row, std::int32_t j) noexcept;
    bool PlaceOutput() noexcept;
    std::int32_t FileDepth() const;
    void PackFileRow(const Pixel* row, std::uint8_t* out) const;
    void PackStoredRow(const std::uint8_t* bytes, std::int32_t spanX, PixelLayout layout,
                       std::uint8_t* out) const;
    std::pair<std::int32_t, std::int32_t> InsideColumns() const;
    std::uint8_t* FileRow() noexcept;
    void RowWritten() noexcept;
    void Close() noexcept;
    void ShelveBlock() noexcept;

    const RegionRequest* request_;
    RegionOutcome* outcome_;
    std::int32_t pictureWidth_ = 0;
    std::int32_t pictureHeight_ = 0;
    bool alpha_ = false;  // the source's pixels have an alpha of their own
    // The rectangle's top-left corner in the picture and its size, once cut.
    std::int32_t originX_ = 0;
    std::int32_t originY_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    // The output's size: the rectangle's, or its cells'.
    std::int32_t outWidth_ = 0;
    std::int32_t outHeight_ = 0;
    std::int32_t firstX_ = 0, lastX_ = -1, firstY_ = 0, lastY_ = -1;
    std::int32_t next_ = -1;  // the rectangle row made next, counted from the top; -1: all made
    bool deferred_ = false;
    bool failOnCut_ = false;
    BlockShelf* shelf_ = nullptr;
    std::size_t blockSize_ = 0;
    OwnedArray<Pixel> row_;  // where an output row partly outside the picture is made
    std::optional<BoxReduction> box_;
    bool storedSums_ = false;          // a reduction sums stored 24-bit bytes
    OwnedArray<std::uint8_t> packed_;  // a row that came as pixels, as those bytes
    OwnedStream stream_;
    std::optional<RowBlockWriter> writer_;
};

}  // namespace zoro
