#include "regions/row_pass.h"

#include <algorithm>
#include <new>
#include <vector>

#include "bmp/rectangle_rows.h"
#include "platform/threads.h"
#include "regions/row_read_ahead.h"

namespace zoro {

namespace {

// Which consumers want the row the pass stands at, found without asking every consumer at
// every row: they join as the pass reaches their bottom row and leave past their top one.
class Wanting {
  public:
    Wanting(RowConsumer* const* consumers, std::size_t count) : consumers_(consumers) {
        for (std::size_t i = 0; i < count; ++i) {
            if (consumers[i]->Needs()) {
                waiting_.push_back(i);
            }
        }
        std::stable_sort(waiting_.begin(), waiting_.end(), [&](std::size_t a, std::size_t b) {
            return consumers[a]->LastY() > consumers[b]->LastY();
        });
        active_.reserve(waiting_.size());
    }

    // `y` when a consumer wants it, else the next row up that one wants; -1 for none.
    std::int32_t Next(std::int32_t y) {
        for (; next_ < waiting_.size() && consumers_[waiting_[next_]]->LastY() >= y; ++next_) {
            const std::size_t i = waiting_[next_];
            active_.insert(std::lower_bound(active_.begin(), active_.end(), i), i);
        }
        active_.erase(std::remove_if(active_.begin(), active_.end(),
                                     [&](std::size_t i) {
                                         return !consumers_[i]->Needs() ||
                                                consumers_[i]->FirstY() > y;
                                     }),
                      active_.end());
        if (!active_.empty()) {
            return y;
        }
        for (; next_ < waiting_.size(); ++next_) {
            if (consumers_[waiting_[next_]]->Needs()) {
                return consumers_[waiting_[next_]]->LastY();
            }
        }
        return -1;
    }

    // The consumers that want the row Next gave, in the order given.
    const std::vector<std::size_t>& Active() const { return active_; }

  private:
    RowConsumer* const* consumers_;
    std::vector<std::size_t> waiting_;  // by bottom row, lowest first
    std::size_t next_ = 0;              // the first of waiting_ not yet reached
    std::vector<std::size_t> active_;
};

struct Bounds {
    std::int32_t firstX = INT32_MAX, lastX = -1, firstY = INT32_MAX, lastY = -1;
    bool stored = true;  // every consumer takes stored rows
};

Bounds BoundsOf(RowConsumer* const* consumers, std::size_t count) {
    Bounds bounds;
    for (std::size_t i = 0; i < count; ++i) {
        const RowConsumer& c = *consumers[i];
        if (c.Needs()) {
            bounds.firstX = std::min(bounds.firstX, c.FirstX());
            bounds.lastX = std::max(bounds.lastX, c.LastX());
            bounds.firstY = std::min(bounds.firstY, c.FirstY());
            bounds.lastY = std::max(bounds.lastY, c.LastY());
            bounds.stored = bounds.stored && c.TakesStoredRows();
        }
    }
    return bounds;
}

// The rows some consumer wants, bottom first, each span apart from the next.
std::vector<RowSpan> WantedSpans(RowConsumer* const* consumers, std::size_t count) {
    std::vector<RowSpan> spans;
    for (std::size_t i = 0; i < count; ++i) {
        if (consumers[i]->Needs()) {
            spans.push_back({consumers[i]->FirstY(), consumers[i]->LastY()});
        }
    }
    std::sort(spans.begin(), spans.end(),
              [](const RowSpan& a, const RowSpan& b) { return a.last > b.last; });
    std::vector<RowSpan> merged;
    for (const RowSpan& span : spans) {
        if (!merged.empty() && span.last >= merged.back().first - 1) {
            merged.back().first = std::min(merged.back().first, span.first);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

// Reading on a second thread pays for itself from a few megabytes read, with a processor
// for each thread.
bool WorthReadingAhead(ReadAhead readAhead, const Bounds& bounds, bool stored) {
    constexpr std::int64_t kLeastBytes = std::int64_t{4} << 20;
    const std::int64_t rowBytes =
        (stored ? 3 : 4) * (std::int64_t{bounds.lastX} - bounds.firstX + 1);
    return readAhead == ReadAhead::kAlways ||
           (readAhead == ReadAhead::kWhenLarge && ProcessorCount() >= 2 &&
            rowBytes * (std::int64_t{bounds.lastY} - bounds.firstY + 1) >= kLeastBytes);
}

// The pass over rows the read-ahead gives: a row nobody wants any longer is dropped.
PassEnd PassReadAhead(RowReadAhead& ahead, Wanting& wanting, RowConsumer* const* consumers,
                      const Bounds& bounds, const PassProgress& progress) {
    const std::int64_t total = std::int64_t{bounds.lastY} - bounds.firstY + 1;
    PassRow row;
    while (ahead.Next(row)) {
        const std::int32_t needed = wanting.Next(row.y);
        if (needed < 0) {
            break;
        }
        if (needed < row.y) {
            continue;
        }
        for (const std::size_t i : wanting.Active()) {
            consumers[i]->TakeRow(row);
        }
        if (progress.report != nullptr &&
            !progress.report(progress.context, bounds.lastY - row.y + 1, total)) {
            return PassEnd::kCancelled;
        }
    }
    return PassEnd::kDone;
}

PassEnd Pass(JudgedSource* source, RowConsumer* const* consumers, std::size_t count,
             const PassProgress& progress, ReadAhead readAhead) {
    const Bounds bounds = BoundsOf(consumers, count);
    if (bounds.lastY < 0) {
        return PassEnd::kDone;
    }
    const bool readable = source != nullptr && source->Readable();
    if (readable && !source->ToRows()) {
        return PassEnd::kSourceLost;
    }
    const BitmapFormat& format = PassFormat(source);
    // 24-bit rows are the files' own bytes, and memory's once their order is changed.
    const bool stored = readable && bounds.stored && format.depth == 24 && !format.runLengths;
    RectangleRows rows(readable ? source->Get() : nullptr, format, bounds.firstX, bounds.lastX,
                       bounds.firstY, bounds.lastY);
    OwnedArray<Pixel> span =
        AllocateOwned<Pixel>(static_cast<std::size_t>(bounds.lastX - bounds.firstX + 1));
    if (!rows.Allocated() || span == nullptr) {
        return PassEnd::kNoMemory;
    }
    Wanting wanting(consumers, count);
    if (readable && WorthReadingAhead(readAhead, bounds, stored)) {
        RowReadAhead ahead(rows, WantedSpans(consumers, count), bounds.firstX,
                           bounds.lastX - bounds.firstX + 1, stored);
        if (ahead.Start()) {
            return PassReadAhead(ahead, wanting, consumers, bounds, progress);
        }
    }
    const std::int64_t total = std::int64_t{bounds.lastY} - bounds.firstY + 1;
    for (std::int32_t y = bounds.lastY; y >= bounds.firstY; --y) {
        const std::int32_t needed = wanting.Next(y);
        if (needed < 0) {
            break;
        }
        if (needed < y) {
            rows.Skip(y - needed);
            y = needed;
            wanting.Next(y);
        }
        PassRow row;
        row.y = y;
        row.firstX = bounds.firstX;
        if (readable) {
            const std::uint8_t* bytes = rows.Next(span.get(), !stored);
            row.stored = stored ? bytes : nullptr;
            row.cut = rows.LastRowCut();
        } else {
            span[0] = kWhite;
        }
        row.pixels = row.stored != nullptr ? nullptr : span.get();
        for (const std::size_t i : wanting.Active()) {
            consumers[i]->TakeRow(row);
        }
        if (progress.report != nullptr &&
            !progress.report(progress.context, bounds.lastY - y + 1, total)) {
            return PassEnd::kCancelled;
        }
    }
    return PassEnd::kDone;
}

}  // namespace

const BitmapFormat& PassFormat(const JudgedSource* source) noexcept {
    static const BitmapFormat white{};  // 1 x 1, its pixel white
    return source != nullptr && source->Readable() ? source->Format() : white;
}

PassEnd RunRowPass(JudgedSource* source, RowConsumer* const* consumers, std::size_t count,
                   const PassProgress& progress, ReadAhead readAhead) noexcept {
    try {
        return Pass(source, consumers, count, progress, readAhead);
    } catch (const std::bad_alloc&) {
        return PassEnd::kNoMemory;  // the lists of who wants which rows
    }
}

}  // namespace zoro
