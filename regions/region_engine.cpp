#include "regions/region_engine.h"

#include <algorithm>
#include <new>
#include <vector>

#include "bmp/file_preamble.h"
#include "bmp/rectangle_rows.h"
#include "regions/region_plan.h"

namespace zoro {

namespace {

// The source as the pass reads it: the format of a file the reading takes, or, where the
// caller asks for BMPCrop's rule, one white pixel for any other.
struct Source {
    OwnedStream stream;
    BitmapFormat format;
    bool readable = false;
    HeaderProblem problem = HeaderProblem::kNone;

    Source(const char* path, const RegionOptions& options) noexcept {
        stream = Open(path, "rb");
        if (stream != nullptr) {
            const Preamble preamble = ReadPreamble(stream.get(), options.reading);
            problem = preamble.problem;
            if (preamble.outcome == PreambleOutcome::kAccepted) {
                format = preamble.format;
                // The gap is passed over, not read: it decides nothing.
                SkipBytes(stream.get(), static_cast<std::uint64_t>(preamble.gapBytes));
                readable = true;
            }
        }
        if (!readable && options.whiteForUnreadable) {
            format = BitmapFormat{};  // 1 x 1, its pixel white in the pass
        }
    }
};

// Output of the requests, by size, in order: the first to pass a limit, and those after it,
// are over it.
void ApplyLimits(std::vector<RegionPlan>& plans, const RegionOptions& options) {
    std::int64_t pixels = 0;
    std::int64_t bytes = 0;
    bool over = false;
    for (RegionPlan& plan : plans) {
        if (plan.Outcome().status != RegionStatus::kPending) {
            continue;
        }
        pixels += plan.Pixels();
        bytes += plan.Bytes();
        over = over || (options.maxPixels >= 0 && pixels > options.maxPixels) ||
               (options.maxBytes >= 0 && bytes > options.maxBytes);
        if (over) {
            plan.Outcome().status = RegionStatus::kOverLimit;
        }
    }
}

// The most files a pass may hold open at once.
std::size_t OpenFilesAllowed() {
    const std::size_t limit = OpenFileLimit();
    return limit > 64 ? limit - 32 : 16;
}

// `y` when a request still needs it, otherwise the next row up that one needs; -1 when no
// request needs any more.
std::int32_t NextNeeded(const std::vector<RegionPlan*>& plans, std::int32_t y) {
    std::int32_t next = -1;
    for (const RegionPlan* plan : plans) {
        if (!plan->Needs()) {
            continue;
        }
        if (plan->FirstY() <= y && y <= plan->LastY()) {
            return y;
        }
        if (plan->LastY() < y) {
            next = std::max(next, plan->LastY());
        }
    }
    return next;
}

// One pass over the source for `plans`, which are all pending. False when it was cancelled.
bool Pass(const char* path, std::vector<RegionPlan*>& plans, const RegionOptions& options) {
    Source source(path, options);
    const BitmapFormat& format = source.format;
    if (!source.readable && !options.whiteForUnreadable) {
        for (RegionPlan* plan : plans) {
            plan->Outcome().status = RegionStatus::kSourceRefused;
            plan->Outcome().problem = source.problem;
        }
        return true;
    }
    std::int32_t firstX = format.width, lastX = -1, firstY = format.height, lastY = -1;
    BlockShelf shelf(plans.size());
    for (RegionPlan* plan : plans) {
        plan->Place(format, &shelf);
        if (plan->Needs()) {
            firstX = std::min(firstX, plan->FirstX());
            lastX = std::max(lastX, plan->LastX());
            firstY = std::min(firstY, plan->FirstY());
            lastY = std::max(lastY, plan->LastY());
        }
    }
    // 24-bit rows are the files' own bytes, and memory's once their order is changed: no
    // request needs them as pixels.
    const bool stored24 = source.readable && format.depth == 24 && !format.runLengths;
    const bool pixels = !stored24;
    bool cancelled = false;
    if (lastY >= 0) {
        RectangleRows rows(source.readable ? source.stream.get() : nullptr, format, firstX, lastX,
                           firstY, lastY);
        OwnedArray<Pixel> span = AllocateOwned<Pixel>(static_cast<std::size_t>(lastX - firstX + 1));
        if (!rows.Allocated() || span == nullptr) {
            for (RegionPlan* plan : plans) {
                plan->Fail(RegionStatus::kInvalid);
            }
            return true;
        }
        // Picture rows bottom first: the order stored rows and output files go in. Rows no
        // request needs are passed over together.
        for (std::int32_t y = lastY; y >= firstY; --y) {
            const std::int32_t needed = NextNeeded(plans, y);
            if (needed < 0) {
                break;
            }
            if (needed < y) {
                rows.Skip(y - needed);
                y = needed;
            }
            const std::uint8_t* bytes = nullptr;
            if (source.readable) {
                bytes = rows.Next(span.get(), pixels);
            } else {
                span[0] = kWhite;
            }
            const bool cut = source.readable && rows.LastRowCut();
            for (RegionPlan* plan : plans) {
                plan->TakeRow(y, span.get(), firstX, stored24 ? bytes : nullptr, cut,
                              options.failOnCut);
            }
            if (options.progress != nullptr &&
                !options.progress(options.context, lastY - y + 1, lastY - firstY + 1)) {
                cancelled = true;
                break;
            }
        }
    }
    // Let go of the source before the last files are put in place, so that a destination
    // that is the source itself is replaced once every byte of it has been read.
    source.stream.reset();
    for (RegionPlan* plan : plans) {
        plan->Finish(cancelled);
    }
    return !cancelled;
}

}  // namespace

bool CutRegions(const char* source, const RegionRequest* requests, RegionOutcome* outcomes,
                std::size_t count, const RegionOptions& options) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        outcomes[i] = RegionOutcome{};
    }
    // The lists are the only allocations that could throw; they are made before any work.
    std::vector<RegionPlan> plans;
    std::vector<RegionPlan*> pass;
    try {
        plans.reserve(count);
        pass.reserve(count);
    } catch (const std::bad_alloc&) {
        for (std::size_t i = 0; i < count; ++i) {
            outcomes[i].status = RegionStatus::kInvalid;
        }
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        plans.emplace_back(requests[i], outcomes[i]);
    }
    ApplyLimits(plans, options);
    // A single request is the crop's: its file waits for the source to be let go.
    if (count == 1) {
        plans[0].DeferClose();
    }
    // Files in passes of as many as may be open at once, memory with the pass it falls in.
    // A cancel ends them all.
    const std::size_t room = OpenFilesAllowed();
    std::size_t files = 0;
    bool going = true;
    for (RegionPlan& plan : plans) {
        if (plan.Outcome().status != RegionStatus::kPending) {
            continue;
        }
        if (plan.ToFile() && files == room) {
            going = going && Pass(source, pass, options);
            pass.clear();
            files = 0;
        }
        files += plan.ToFile() ? 1u : 0u;
        pass.push_back(&plan);
    }
    if (!pass.empty()) {
        going = going && Pass(source, pass, options);
    }
    for (RegionPlan& plan : plans) {
        if (!going && plan.Outcome().status == RegionStatus::kPending) {
            plan.Outcome().status = RegionStatus::kCancelled;
        }
    }
    return std::all_of(outcomes, outcomes + count,
                       [](const RegionOutcome& o) { return o.status == RegionStatus::kDone; });
}

}  // namespace zoro
