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

RegionPlan::RegionPlan(const RegionRequest& request, RegionOutcome& outcome,
                       bool failOnCut) noexcept
    : request_(&request), outcome_(&outcome), failOnCut_(failOnCut) {
    const RegionRequest& r = request;
    const bool sized =
        r.width >= 1 && r.height >= 1 && std::int64_t{r.width} * r.height <= kMaxPixelCount;
    const bool memory = r.path == nullptr;
    // The caller's rows must fit, and so must their sum, in the address space.
    const bool room = !memory || (r.pixels != nullptr && sized &&
                                  r.stride >= BytesPerPixel(r.layout) * std::int64_t{r.width} &&
                                  r.stride <= std::int64_t{PTRDIFF_MAX} / r.height);
    if (!sized || !room || (!memory && r.edges == EdgeRule::kZeros)) {
        outcome.status = RegionStatus::kInvalid;
    }
}

std::int64_t RegionPlan::Pixels() const {
    return std::int64_t{request_->width} * request_->height;
}

std::int64_t RegionPlan::Bytes() const {
    const RegionRequest& r = *request_;
    return ToFile() ? std::int64_t{kFileHeaderBytes} + kInfoHeaderBytes +
                          StoredRowBytes(r.width, 24) * r.height
                    : r.stride * r.height;
}

void RegionPlan::Place(const BitmapFormat& format, BlockShelf* shelf) noexcept {
    if (outcome_->status != RegionStatus::kPending) {
        return;
    }
    shelf_ = shelf;
    const RegionRequest& r = *request_;
    pictureWidth_ = format.width;
    pictureHeight_ = format.height;
    // 32 bits keep their fourth byte as alpha, as the reader and the writer do, unless
    // masks leave it out; 16 bits have one only under an alpha mask.
    const bool masked = format.scaledChannels;
    alpha_ = format.depth == 32 ? !masked || format.masks[3] != 0
                                : format.depth == 16 && masked && format.masks[3] != 0;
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
    outcome_->width = width_;
    outcome_->height = height_;
    firstX_ = Clamp(originX_, format.width);
    lastX_ = Clamp(std::int64_t{originX_} + width_ - 1, format.width);
    firstY_ = Clamp(originY_, format.height);
    lastY_ = Clamp(std::int64_t{originY_} + height_ - 1, format.height);
    if (r.edges == EdgeRule::kZeros) {
        for (std::int32_t j = 0; j < height_; ++j) {
            std::memset(r.pixels + j * r.stride, 0,
                        static_cast<std::size_t>(BytesPerPixel(r.layout) * width_));
        }
        // Nothing of it inside the picture: nothing to read.
        if (right <= 0 || bottom <= 0 || r.left >= format.width || r.top >= format.height) {
            lastY_ = -1;
        }
    }
    next_ = lastY_ < 0 ? -1 : height_ - 1;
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
            if (outcome_->status != RegionStatus::kPending) {
                return;
            }
        }
    }
}

// The file with its headers, and its block of rows.
bool RegionPlan::Start() noexcept {
    WriteError error;
    stream_ = zoro::Open(request_->path, "wb", &error);
    BitmapFormat format;  // 24 bits at the default resolution
    format.width = width_;
    format.height = height_;
    if (stream_ == nullptr || !WritePreamble(stream_.get(), format)) {
        outcome_->error = stream_ == nullptr ? error : FailureOf(stream_.get());
        Fail(RegionStatus::kFailed);
        return false;
    }
    // Many files may be open at once, each with its block: a small one, so that opening a
    // band of tiles touches little fresh memory.
    const auto rowBytes = static_cast<std::size_t>(StoredRowBytes(width_, 24));
    OwnedArray<std::uint8_t> block =
        shelf_->Take(RowBlockWriter::BlockBytes(rowBytes, height_, kRegionBlockBytes), blockSize_);
    if (block == nullptr) {
        Fail(RegionStatus::kInvalid);
        return false;
    }
    writer_.emplace(stream_.get(), rowBytes, height_, kRegionBlockBytes, std::move(block));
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
    if (request_->edges != EdgeRule::kRepeat) {
        return;  // zeros were laid down at the start; a cut row has no columns outside
    }
    const std::uint8_t* left = bytes + 3 * (std::int64_t{firstX_} - spanX);
    const std::uint8_t* right = bytes + 3 * (std::int64_t{lastX_} - spanX);
    for (std::int32_t x = 0; x < inFirst; ++x) {
        PackStoredBgr(left, 1, layout, out + size * x);
    }
    for (std::int32_t x = std::max(inEnd, inFirst); x < width_; ++x) {
        PackStoredBgr(right, 1, layout, out + size * x);
    }
}

// Output row next_ from the picture row in `span`, or in `bytes`.
void RegionPlan::MakeRow(const Pixel* span, std::int32_t spanX,
                         const std::uint8_t* bytes) noexcept {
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
        if (r.edges == EdgeRule::kRepeat) {
            std::fill(made, made + inFirst, span[firstX_ - spanX]);
            std::fill(made + std::max(inEnd, inFirst), made + width_, span[lastX_ - spanX]);
        }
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
        PackBgr(row, width_, out);
        RowWritten();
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
    outcome_->status = RegionStatus::kDone;
}

void RegionPlan::Finish(bool cancelled) noexcept {
    if (outcome_->status != RegionStatus::kPending) {
        return;
    }
    if (next_ < 0 && !cancelled) {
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
}

}  // namespace zoro
