#include "regions/region_engine.h"

#include <algorithm>
#include <new>
#include <vector>

#include "regions/file_budget.h"
#include "regions/region_plan.h"

namespace zoro {

namespace {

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

// The lists of a pass, made before any work: the only allocations that could throw.
struct PassLists {
    std::vector<RegionPlan*> plans;
    std::vector<RowConsumer*> consumers;
};

// One pass over the source for `lists.plans`, which are all pending; the source is let go
// after the `last` when the options say so. False when it was cancelled.
bool Pass(JudgedSource& source, PassLists& lists, const RegionOptions& options, bool last) {
    std::vector<RegionPlan*>& plans = lists.plans;
    if (!source.Readable() && !options.whiteForUnreadable) {
        for (RegionPlan* plan : plans) {
            plan->Outcome().status = RegionStatus::kSourceRefused;
            plan->Outcome().problem = source.Judgement().preamble.problem;
        }
        return true;
    }
    BlockShelf shelf(plans.size());
    for (RegionPlan* plan : plans) {
        plan->Place(PassFormat(&source), &shelf);  // BMPCrop's rule: unreadable is white
    }
    lists.consumers.assign(plans.begin(), plans.end());
    const PassEnd end = RunRowPass(&source, lists.consumers.data(), lists.consumers.size(),
                                   {options.progress, options.context}, options.readAhead);
    if (end == PassEnd::kNoMemory || end == PassEnd::kSourceLost) {
        for (RegionPlan* plan : plans) {
            plan->Fail(end == PassEnd::kNoMemory ? RegionStatus::kInvalid
                                                 : RegionStatus::kSourceRefused);
        }
        return true;
    }
    // Let go of the source before the last files are put in place, so that a destination
    // that is the source itself is replaced once every byte of it has been read.
    if (options.releaseAfterPass && last) {
        source.Release();
    }
    for (RegionPlan* plan : plans) {
        plan->Finish(end == PassEnd::kCancelled);
    }
    return end != PassEnd::kCancelled;
}

}  // namespace

bool CutRegions(const char* path, const RegionRequest* requests, RegionOutcome* outcomes,
                std::size_t count, const RegionOptions& options) noexcept {
    JudgedSource source(path, options.reading);
    RegionOptions once = options;
    once.releaseAfterPass = true;
    return CutRegions(source, requests, outcomes, count, once);
}

bool CutRegions(JudgedSource& source, const RegionRequest* requests, RegionOutcome* outcomes,
                std::size_t count, const RegionOptions& options) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        outcomes[i] = RegionOutcome{};
    }
    std::vector<RegionPlan> plans;
    PassLists pass;
    try {
        plans.reserve(count);
        pass.plans.reserve(count);
        pass.consumers.reserve(count);
    } catch (const std::bad_alloc&) {
        for (std::size_t i = 0; i < count; ++i) {
            outcomes[i].status = RegionStatus::kInvalid;
        }
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        plans.emplace_back(requests[i], outcomes[i], options.failOnCut, options.zerosToFiles);
    }
    ApplyLimits(plans, options);
    // A single request is the crop's: its file waits for the source to be let go.
    if (count == 1) {
        plans[0].DeferClose();
    }
    // Files in passes of as many as may be open at once, memory with the pass it falls in.
    // A cancel ends them all.
    std::size_t filesLeft =
        static_cast<std::size_t>(std::count_if(plans.begin(), plans.end(), [](RegionPlan& plan) {
            return plan.ToFile() && plan.Outcome().status == RegionStatus::kPending;
        }));
    std::size_t next = 0;
    bool going = true;
    while (going && next < plans.size()) {
        const FileLease lease(filesLeft);
        std::size_t files = 0;
        pass.plans.clear();
        for (; next < plans.size(); ++next) {
            RegionPlan& plan = plans[next];
            if (plan.Outcome().status != RegionStatus::kPending) {
                continue;
            }
            if (plan.ToFile() && files == lease.Files()) {
                break;
            }
            files += plan.ToFile() ? 1u : 0u;
            pass.plans.push_back(&plan);
        }
        filesLeft -= files;
        if (!pass.plans.empty()) {
            going = Pass(source, pass, options, next == plans.size());
        }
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
