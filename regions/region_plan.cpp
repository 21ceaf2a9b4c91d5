#include "regions/region_plan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bmp/bmp_writer.h"
#include "bmp/header_records.h"
#include "bmp/row_layouts.h"
#include "image/bitmap_image.h"
#include "regions/pixel_layouts.h"

namespace zoro {

namespace {

constexpr std::size_t kRegionBlockBytes = 64 * 1024;

std::int32_t Clamp(std::int64_t value, std::int32_t size) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, size - 1));
}

}  // namespace

// The output's size before any cut: the rectangle's, or its cells'; 0 for a reduction that
// cannot be made.
std::int64_t OutputSide(const RegionRequest& r, bool across) {
    const Reduction& d = r.reduction;
    const std::int32_t side = across ? r.width : r.height;
    if (!d.Scaled()) {
        return ReducedSide(side, d.factor);
    }
    const std::int32_t cells = across ? d.width : d.height;
    return cells >= 1 && cells <= side ? cells : 0;
}

RegionPlan::RegionPlan(const RegionRequest& request, RegionOutcome& outcome, bool failOnCut,
                       bool zerosToFiles) noexcept
    : request_(&request), outcome_(&outcome), failOnCut_(failOnCut) {
    const RegionRequest& r = request;
    const std::int64_t width = OutputSide(r, true);
    const std::int64_t height = OutputSide(r, false);
    const bool sized = r.width >= 1 && r.height >= 1 && width >= 1 && height >= 1 &&
                       width * height <= kMaxPixelCount;
    const bool memory = r.path == nullptr;
    // The caller's rows must fit, and so must their sum, in the address space.
    const bool room =
        !memory || (r.pixels != nullptr && sized && r.stride >= BytesPerPixel(r.layout) * width &&
                    r.stride <= std::int64_t{PTRDIFF_MAX} / height);
    if (!sized || !room || (!memory && r.edges == EdgeRule::kZeros && !zerosToFiles)) {
        outcome.status = RegionStatus::kInvalid;
    }
}

std::int64_t RegionPlan::Pixels() const {
    return OutputSide(*request_, true) * OutputSide(*request_, false);
}

std::int64_t RegionPlan::Bytes() const {
    const RegionRequest& r = *request_;
    const std::int64_t height = OutputSide(r, false);
    return ToFile() ? std::int64_t{kFileHeaderBytes} + kInfoHeaderBytes +
                          StoredRowBytes(OutputSide(r, true), r.fileAlpha ? 32 : 24) * height
                    : r.stride * height;
}

void RegionPlan::Place(const BitmapFormat& format, BlockShelf* shelf) noexcept {
    if (outcome_->status != RegionStatus::kPending) {
        return;
    }
    shelf_ = shelf;
    const RegionRequest& r = *request_;
    pictureWidth_ = format.width;
    pictureHeight_ = format.height;
    alpha_ = HasOwnAlpha(format);
    storedSums_ = format.depth == 24 && !format.runLengths;
    originX_ = r.left;
    originY_ = r.top;
    width_ = r.width;
    height_ = r.height;
    const std::int64_t right = std::int64_t{r.left} + r.width;  // one past, in the picture
    const std::int64_t bottom = std::int64_t{r.top} + r.height;
    if (r.edges == EdgeRule::kCut) {
        originX_ = std::max(r.left, 0);
        originY_ = std::max(r.top, 0);
        width_ = static_cast<std::int32_t>(std::min<std::int64_t>(right, format.width) - originX_);
        height_ =
            static_cast<std::int32_t>(std::min<std::int64_t>(bottom, format.height) - originY_);
        if (width_ < 1 || height_ < 1) {
            outcome_->status = RegionStatus::kOutside;
            return;
        }
    }
    if (!PlaceOutput()) {
        return;
    }
    firstX_ = Clamp(originX_, format.width);
    lastX_ = Clamp(std::int64_t{originX_} + width_ - 1, format.width);
    firstY_ = Clamp(originY_, format.height);
    lastY_ = Clamp(std::int64_t{originY_} + height_ - 1, format.height);
    if (r.edges == EdgeRule::kZeros && !ToFile()) {
        for (std::int32_t j = 0; j < outHeight_; ++j) {
            std::memset(r.pixels + j * r.stride, 0,
                        static_cast<std::size_t>(BytesPerPixel(r.layout) * outWidth_));
        }
    }
    // Nothing of it inside the picture: nothing to read. A file of it is made at the end.
    if (r.edges == EdgeRule::kZeros &&
        (right <= 0 || bottom <= 0 || r.left >= format.width || r.top >= format.height)) {
        lastY_ = -1;
    }
    next_ = lastY_ < 0 ? -1 : height_ - 1;
}

// The output's size from the rectangle's, once cut, and the cells of a reduction.
bool RegionPlan::PlaceOutput() noexcept {
    const Reduction& d = request_->reduction;
    outWidth_ = width_;
    outHeight_ = height_;
    if (d.Reduces()) {
        box_.emplace(width_, height_, d);
        outWidth_ = box_->OutWidth();
        outHeight_ = box_->OutHeight();
        // A cut rectangle may be left smaller than the cells asked of it.
        if (outWidth_ > width_ || outHeight_ > height_ || !box_->Allocate()) {
            box_.reset();
            outcome_->status = RegionStatus::kInvalid;
            return false;
        }
        // Without an alpha of its own a pixel is opaque, and a zero outside the picture is
        // not: a cell's alpha is their mean.
        if (!alpha_) {
            const bool zeros = request_->edges == EdgeRule::kZeros;
            const auto [inFirst, inEnd] = InsideColumns();
            box_->CountOpaque(zeros ? inFirst : 0, zeros ? inEnd : width_);
        }
    }
    outcome_->width = outWidth_;
    outcome_->height = outHeight_;
    return true;
}

bool RegionPlan::Needs() const {
    return outcome_->status == RegionStatus::kPending && next_ >= 0;
}

std::int32_t RegionPlan::SourceRow(std::int32_t j) const {
    const std::int64_t y = std::int64_t{originY_} + j;
    if (request_->edges == EdgeRule::kZeros && (y < 0 || y >= pictureHeight_)) {
        return -1;
    }
    return Clamp(y, pictureHeight_);
}

void RegionPlan::TakeRow(const PassRow& row) noexcept {
    if (outcome_->status != RegionStatus::kPending || row.y < firstY_ || row.y > lastY_) {
        return;
    }
    if (row.cut && failOnCut_) {
        Fail(RegionStatus::kSourceCut);
        return;
    }
    outcome_->cut = outcome_->cut || row.cut;
    for (; next_ >= 0; --next_) {
        const std::int32_t from = SourceRow(next_);
        if (from >= 0 && from != row.y) {
            return;
        }
        if (from == row.y) {
            MakeRow(row.pixels, row.firstX, row.stored);
        } else {
            OutsideRow();
        }
        if (outcome_->status != RegionStatus::kPending) {
            return;
        }
    }
}

// Rectangle row next_, wholly outside the picture under the zeros rule.
void RegionPlan::OutsideRow() noexcept {
    if (box_) {
        CellRowDone();  // nothing to add
        return;
    }
    if (!ToFile() || (!writer_ && !Start())) {
        return;  // memory was zeroed when the request was placed
    }
    std::uint8_t* out = FileRow();
    if (out != nullptr) {
        std::memset(out, 0, static_cast<std::size_t>(StoredRowBytes(outWidth_, FileDepth())));
        RowWritten();
    }
}

// The file with its headers, and its block of rows.
bool RegionPlan::Start() noexcept {
    WriteError error;
    stream_ = zoro::Open(request_->path, "wb", &error);
    BitmapFormat format;  // 24 bits at the default resolution
    format.width = outWidth_;
    format.height = outHeight_;
    format.depth = FileDepth();
    outcome_->alpha = format.depth == 32;
    if (stream_ == nullptr || !WritePreamble(stream_.get(), format)) {
        outcome_->error = stream_ == nullptr ? error : FailureOf(stream_.get());
        Fail(RegionStatus::kFailed);
        return false;
    }
    // Many files may be open at once, each with its block: a small one, so that opening a
    // band of tiles touches little fresh memory.
    const auto rowBytes = static_cast<std::size_t>(StoredRowBytes(outWidth_, format.depth));
    OwnedArray<std::uint8_t> block = shelf_->Take(
        RowBlockWriter::BlockBytes(rowBytes, outHeight_, kRegionBlockBytes), blockSize_);
    if (block == nullptr) {
        Fail(RegionStatus::kInvalid);
        return false;
    }
    writer_.emplace(stream_.get(), rowBytes, outHeight_, kRegionBlockBytes, std::move(block));
    if (!writer_->Allocated()) {
        Fail(RegionStatus::kInvalid);
        return false;
    }
    return true;
}

// The output columns inside the picture: from the first to one before the end.
std::pair<std::int32_t, std::int32_t> RegionPlan::InsideColumns() const {
    const auto first =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(-std::int64_t{originX_}, 0, width_));
    const auto end = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{pictureWidth_} - originX_, 0, width_));
    return {first, end};
}

// An output row straight from the source's 24-bit bytes, into `out` in `layout` (a file's
// rows are BGR): the columns inside the picture packed, those outside its edge pixels.
void RegionPlan::PackStoredRow(const std::uint8_t* bytes, std::int32_t spanX, PixelLayout layout,
                               std::uint8_t* out) const {
    const std::int64_t size = BytesPerPixel(layout);
    const auto [inFirst, inEnd] = InsideColumns();
    if (inFirst < inEnd) {
        PackStoredBgr(bytes + 3 * (std::int64_t{originX_} + inFirst - spanX), inEnd - inFirst,
                      layout, out + size * inFirst);
    }
    const std::int32_t rightFirst = std::max(inEnd, inFirst);
    if (request_->edges == EdgeRule::kZeros) {
        // Memory was zeroed when the request was placed, a file's block was not.
        std::memset(out, 0, static_cast<std::size_t>(size * inFirst));
        std::memset(out + size * rightFirst, 0,
                    static_cast<std::size_t>(size * (width_ - rightFirst)));
    }
    if (request_->edges != EdgeRule::kRepeat) {
        return;  // a cut row has no columns outside
    }
    const std::uint8_t* left = bytes + 3 * (std::int64_t{firstX_} - spanX);
    const std::uint8_t* right = bytes + 3 * (std::int64_t{lastX_} - spanX);
    for (std::int32_t x = 0; x < inFirst; ++x) {
        PackStoredBgr(left, 1, layout, out + size * x);
    }
    for (std::int32_t x = rightFirst; x < width_; ++x) {
        PackStoredBgr(right, 1, layout, out + size * x);
    }
}

// Output row next_ from the picture row in `span`, or in `bytes`.
void RegionPlan::MakeRow(const Pixel* span, std::int32_t spanX,
                         const std::uint8_t* bytes) noexcept {
    if (box_) {
        ReduceRow(span, spanX, bytes);
        return;
    }
    if (ToFile() && !writer_ && !Start()) {
        return;
    }
    const RegionRequest& r = *request_;
    if (bytes != nullptr && ToFile()) {
        std::uint8_t* out = FileRow();
        if (out != nullptr) {
            PackStoredRow(bytes, spanX, PixelLayout::kBgr, out);
            RowWritten();
        }
        return;
    }
    if (bytes != nullptr) {
        PackStoredRow(bytes, spanX, r.layout, r.pixels + next_ * r.stride);
        return;
    }
    // A row wholly inside the picture is the span's own pixels; others are made in row_.
    const auto [inFirst, inEnd] = InsideColumns();
    const Pixel* row = inFirst < inEnd ? span + (std::int64_t{originX_} + inFirst - spanX) : span;
    if (inFirst != 0 || inEnd != width_) {
        if (row_ == nullptr) {
            row_ = AllocateOwned<Pixel>(static_cast<std::size_t>(width_));
            if (row_ == nullptr) {
                Fail(RegionStatus::kInvalid);
                return;
            }
        }
        Pixel* made = row_.get();
        std::copy(row, row + std::max(inEnd - inFirst, 0), made + inFirst);
        const bool repeat = r.edges == EdgeRule::kRepeat;
        std::fill(made, made + inFirst, repeat ? span[firstX_ - spanX] : Pixel{});
        std::fill(made + std::max(inEnd, inFirst), made + width_,
                  repeat ? span[lastX_ - spanX] : Pixel{});
        row = made;
    }
    if (!ToFile()) {
        const bool zeros = r.edges == EdgeRule::kZeros;
        const std::int32_t from = zeros ? inFirst : 0;
        const std::int32_t to = zeros ? inEnd : width_;
        if (from < to) {
            PackLayout(row + from, to - from, r.layout, alpha_,
                       r.pixels + next_ * r.stride + BytesPerPixel(r.layout) * from);
        }
        return;
    }
    std::uint8_t* out = FileRow();
    if (out != nullptr) {
        PackFileRow(row, out);
        RowWritten();
    }
}

// Rectangle row next_ from the picture row in `span`, or in `bytes`, added to its cells: the
// columns inside the picture, and those outside as the edge rule gives them.
void RegionPlan::ReduceRow(const Pixel* span, std::int32_t spanX,
                           const std::uint8_t* bytes) noexcept {
    // A 24-bit source's sums are of its stored bytes; a row cut short in it comes as pixels,
    // which are packed as the bytes would have been.
    if (bytes == nullptr && storedSums_) {
        if (packed_ == nullptr) {
            packed_ =
                AllocateOwned<std::uint8_t>(3 * static_cast<std::size_t>(lastX_ - firstX_ + 1));
            if (packed_ == nullptr) {
                Fail(RegionStatus::kInvalid);
                return;
            }
        }
        PackBgr(span + (firstX_ - spanX), lastX_ - firstX_ + 1, packed_.get());
        bytes = packed_.get();
        spanX = firstX_;
    }
    const std::int32_t channels = bytes != nullptr ? 3 : 4;
    const std::uint8_t* from =
        bytes != nullptr ? bytes : reinterpret_cast<const std::uint8_t*>(span);
    const auto at = [&](std::int64_t x) { return from + channels * (x - spanX); };
    const auto [inFirst, inEnd] = InsideColumns();
    bool added = inFirst >= inEnd || box_->Add(at(std::int64_t{originX_} + inFirst), channels,
                                               inFirst, inEnd - inFirst);
    if (request_->edges == EdgeRule::kRepeat) {
        const std::int32_t right = std::max(inEnd, inFirst);
        added = added && box_->AddRepeated(at(firstX_), channels, 0, inFirst) &&
                box_->AddRepeated(at(lastX_), channels, right, width_ - right);
    }
    if (!added) {
        Fail(RegionStatus::kInvalid);
        return;
    }
    CellRowDone();
}

// Rectangle row next_ is complete: where it is the top of its cells, their means are made.
void RegionPlan::CellRowDone() noexcept {
    box_->RowDone();
    if (!box_->EndsCell(next_)) {
        return;
    }
    if (row_ == nullptr) {
        row_ = AllocateOwned<Pixel>(static_cast<std::size_t>(outWidth_));
        if (row_ == nullptr) {
            Fail(RegionStatus::kInvalid);
            return;
        }
    }
    box_->Emit(row_.get());
    PutRow(row_.get(), box_->CellRow(next_));
}

// Output row `j` (top first) of whole pixels into the caller's memory or the file.
void RegionPlan::PutRow(const Pixel* row, std::int32_t j) noexcept {
    const RegionRequest& r = *request_;
    if (!ToFile()) {
        PackLayout(row, outWidth_, r.layout, true, r.pixels + j * r.stride);
        return;
    }
    if (!writer_ && !Start()) {
        return;
    }
    std::uint8_t* out = FileRow();
    if (out != nullptr) {
        PackFileRow(row, out);
        RowWritten();
    }
}

std::int32_t RegionPlan::FileDepth() const {
    return request_->fileAlpha && alpha_ ? 32 : 24;
}

// A file's row: blue, green, red, and alpha at 32 bits.
void RegionPlan::PackFileRow(const Pixel* row, std::uint8_t* out) const {
    if (FileDepth() == 32) {
        PackBgra(row, outWidth_, out);
    } else {
        PackBgr(row, outWidth_, out);
    }
}

// Room for the file's next row; null, the request failed, when the writes before it failed.
std::uint8_t* RegionPlan::FileRow() noexcept {
    std::uint8_t* out = writer_->Next();
    if (out == nullptr) {
        outcome_->error = FailureOf(stream_.get());
        Fail(RegionStatus::kFailed);
    }
    return out;
}

// After the file's top row, the file is put in place, unless the pass's end is awaited.
void RegionPlan::RowWritten() noexcept {
    if (next_ == 0 && !deferred_) {
        Close();
    }
}

// Puts a complete file in place, once its last row is made.
void RegionPlan::Close() noexcept {
    if (!writer_->Finish()) {
        outcome_->error = FailureOf(stream_.get());
        Fail(RegionStatus::kFailed);
        return;
    }
    ShelveBlock();
    WriteError error;
    if (!zoro::Close(std::move(stream_), &error)) {
        outcome_->error = error;
        Fail(RegionStatus::kFailed);
        return;
    }
    row_.reset();
    box_.reset();
    packed_.reset();
    outcome_->status = RegionStatus::kDone;
}

void RegionPlan::Finish(bool cancelled) noexcept {
    if (outcome_->status != RegionStatus::kPending) {
        return;
    }
    if (next_ < 0 && !cancelled) {
        // A file wholly outside the picture is all zeros, and was never started.
        if (ToFile() && !writer_) {
            for (next_ = height_ - 1; next_ >= 0 && Pending(); --next_) {
                OutsideRow();
            }
        }
        if (!Pending()) {
            return;
        }
        if (ToFile()) {
            Close();
        } else {
            outcome_->status = RegionStatus::kDone;
        }
        return;
    }
    Fail(cancelled ? RegionStatus::kCancelled : RegionStatus::kFailed);
}

// The file's block goes back to the shelf for the files opened after it.
void RegionPlan::ShelveBlock() noexcept {
    if (writer_ && shelf_ != nullptr) {
        shelf_->Put(writer_->ReleaseBlock(), blockSize_);
    }
    writer_.reset();
}

void RegionPlan::Fail(RegionStatus status) noexcept {
    outcome_->status = status;
    ShelveBlock();
    stream_.reset();  // abandoned: the destination stays as it was
    row_.reset();
    box_.reset();
    packed_.reset();
}

}  // namespace zoro
