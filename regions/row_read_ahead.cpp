#include "regions/row_read_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zoro {

RowReadAhead::RowReadAhead(RectangleRows& rows, std::vector<RowSpan> spans, std::int32_t firstX,
                           std::int32_t count, bool stored) noexcept
    : rows_(&rows), spans_(std::move(spans)), firstX_(firstX), count_(count), stored_(stored) {}

bool RowReadAhead::Start() noexcept {
    constexpr std::size_t kBlockBytes = 256 * 1024;
    // A slot holds a row's pixels, or its stored bytes, which are fewer.
    slotBytes_ = sizeof(Pixel) * static_cast<std::size_t>(count_);
    rowsPerBlock_ =
        static_cast<std::int32_t>(std::clamp<std::size_t>(kBlockBytes / slotBytes_, 1, 4096));
    const auto slots = static_cast<std::size_t>(kBlocks * rowsPerBlock_);
    if (slotBytes_ > SIZE_MAX / slots) {
        return false;
    }
    slots_ = AllocateOwned<std::uint8_t>(slotBytes_ * slots);
    rowSlots_ = AllocateOwned<RowSlot>(slots);
    span_ = AllocateOwned<Pixel>(static_cast<std::size_t>(count_));
    return slots_ != nullptr && rowSlots_ != nullptr && span_ != nullptr &&
           thread_.Start(Read, this);
}

std::uint8_t* RowReadAhead::SlotBytes(std::int64_t slot) const {
    return slots_.get() + slotBytes_ * static_cast<std::size_t>(slot);
}

void RowReadAhead::Read(void* self) noexcept {
    auto& ahead = *static_cast<RowReadAhead*>(self);
    ahead.ReadBlocks();
    Locked locked(ahead.signal_);
    ahead.finished_ = true;
    ahead.signal_.Wake();
}

// Fills blocks with the spans' rows in turn; false when the pass stopped it.
bool RowReadAhead::ReadBlocks() noexcept {
    std::int32_t at = spans_.empty() ? 0 : spans_.front().last;  // the row next read
    std::int32_t rows = 0;                                       // in the block being filled
    for (const RowSpan& span : spans_) {
        if (span.last < at) {
            rows_->Skip(at - span.last);
        }
        for (std::int32_t y = span.last; y >= span.first; --y) {
            if (rows == 0) {
                Locked locked(signal_);
                while (written_ - released_ == kBlocks && !stop_) {
                    signal_.Wait();
                }
                if (stop_) {
                    return false;
                }
            }
            // The block is the reader's until it counts it written.
            ReadRow(y, (written_ % kBlocks) * rowsPerBlock_ + rows);
            if (++rows == rowsPerBlock_ && !Publish(rows)) {
                return false;
            }
            rows %= rowsPerBlock_;
        }
        at = span.first - 1;
    }
    return rows == 0 || Publish(rows);
}

// The block being filled, of `rows` rows, handed to the pass.
bool RowReadAhead::Publish(std::int32_t rows) noexcept {
    Locked locked(signal_);
    blockRows_[written_ % kBlocks] = rows;
    ++written_;
    signal_.Wake();
    return !stop_;
}

// Stored bytes are read straight into the slot, and pixels decoded there: the row is
// written once, by the reading.
void RowReadAhead::ReadRow(std::int32_t y, std::int64_t slot) noexcept {
    std::uint8_t* into = SlotBytes(slot);
    RowSlot& row = rowSlots_[static_cast<std::size_t>(slot)];
    row.y = y;
    if (stored_) {
        row.bytes = rows_->Next(span_.get(), false, into) != nullptr;
        if (!row.bytes) {
            std::memcpy(into, span_.get(), slotBytes_);  // cut short: what the reading gives
        }
    } else {
        rows_->Next(reinterpret_cast<Pixel*>(into), true);
        row.bytes = false;
    }
    row.cut = rows_->LastRowCut();
}

bool RowReadAhead::Next(PassRow& row) noexcept {
    if (taken_ && nextRow_ == blockRows_[released_ % kBlocks]) {
        Locked locked(signal_);
        ++released_;
        taken_ = false;
        signal_.Wake();
    }
    if (!taken_) {
        Locked locked(signal_);
        while (written_ == released_ && !finished_) {
            signal_.Wait();
        }
        if (written_ == released_) {
            return false;
        }
        taken_ = true;
        nextRow_ = 0;
    }
    const std::int64_t slot = (released_ % kBlocks) * rowsPerBlock_ + nextRow_++;
    const RowSlot& given = rowSlots_[static_cast<std::size_t>(slot)];
    row = PassRow{};
    row.y = given.y;
    row.firstX = firstX_;
    row.cut = given.cut;
    if (given.bytes) {
        row.stored = SlotBytes(slot);
    } else {
        row.pixels = reinterpret_cast<const Pixel*>(SlotBytes(slot));
    }
    return true;
}

void RowReadAhead::Stop() noexcept {
    {
        Locked locked(signal_);
        stop_ = true;
        signal_.Wake();
    }
    thread_.Join();
}

}  // namespace zoro
