/*
 * Cuts a list of rectangles from one source in a single pass and reports on the results.
 * PrepareRegionRun reads the source's headers, refuses an unusable source, and fills a RegionRun
 * with the reading, the flags and the picture's size. ServeRegions then serves every request,
 * warns of cut rows and surprising rectangles, reports failures grouped by cause and, with -v,
 * sums up what was written. Requests below 1 x 1 are split off and served without the source, then
 * put back in the jobs' order.
 */
#include "tools/region_runs.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "image/bitmap_image.h"
#include "regions/region_engine.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/cut_sources.h"
#include "tools/destination_checks.h"
#include "tools/progress_bar.h"

namespace zoro {

namespace {

// The folder a destination is in, as named.
std::string FolderOf(const std::string& path) {
    // For example, "out/a.bmp" gives "out", "/a.bmp" gives "/", and "a.bmp" gives ".".
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// What failures share a cause by: the status, and for a write the step, the system's error
// and the folder; a limit or the source is the same for every request.
std::string CauseOf(const RegionJob& job, const RegionOutcome& outcome) {
    // The status number alone groups limit, outside and cut failures. Write failures are split
    // further by step, error number and folder, so two folders that refuse writes give two lines.
    std::string key = std::to_string(static_cast<int>(outcome.status));
    if (outcome.status == RegionStatus::kFailed) {
        key += " " + std::to_string(static_cast<int>(outcome.error.step)) + " " +
               std::to_string(outcome.error.number) + " " + FolderOf(job.destination);
    }
    return key;
}

// Why `job` failed, for it and `others` more that failed alike.
std::string Reason(const RegionJob& job, const RegionOutcome& outcome, std::size_t others) {
    const RegionRequest& r = job.request;
    // For example, `others` of 2 gives " and 2 other files".
    const std::string also = others == 0 ? std::string()
                                         : " and " + std::to_string(others) +
                                               (others == 1 ? " other file" : " other files");
    const std::string named = Quoted(job.destination) + also;
    switch (outcome.status) {
        case RegionStatus::kFailed: {
            const std::string one = ReasonNotWritten(job.destination, outcome.error);
            const std::string start = "cannot write " + Quoted(job.destination);
            // When grouped, a reason that begins "cannot write DEST" has that start widened to
            // name the count and the folder, and the rest is kept. A reason worded otherwise is
            // the first file's alone.
            return others == 0 || one.compare(0, start.size(), start) != 0
                       ? one
                       : start + also + " in " + Quoted(FolderOf(job.destination)) +
                             one.substr(start.size());
        }
        case RegionStatus::kInvalid:
            // Grouped requests need not share a size, so the message speaks of each rectangle
            // instead of the first one's numbers.
            return named + ": " +
                   (others > 0 ? std::string("each rectangle")
                               : "the rectangle of " + std::to_string(r.width) + " x " +
                                     std::to_string(r.height) + " pixels") +
                   (r.reduction.factor > 1
                        ? " reduced by " + std::to_string(r.reduction.factor) + " is"
                        : " is") +
                   " more than the " + std::to_string(kMaxPixelCount) + " pixels an image may hold";
        case RegionStatus::kOutside:
            return named + ": the rectangle lies outside the picture";
        case RegionStatus::kSourceCut:
            return named + ": needs rows the source does not hold; not written (--fail-on-cut)";
        default:
            return named + ": not written";
    }
}

// The first of each run of equal `keys`, wherever they are, with how many there are; in
// the order they first come. Empty keys are left out.
std::vector<std::pair<std::size_t, std::size_t>> Groups(const std::vector<std::string>& keys) {
    // `seen` maps a key to its place in `groups`. For example, the keys "a", "", "b", "a" give (0,
    // 2) and (2, 1).
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].empty()) {
            continue;
        }
        const auto [at, added] = seen.emplace(keys[i], groups.size());
        if (added) {
            groups.emplace_back(i, 1);
        } else {
            ++groups[at->second].second;
        }
    }
    return groups;
}

// One line for each cause, in the order the causes first met; the exit status.
int ReportFailures(std::string_view command, const std::vector<RegionJob>& jobs,
                   const std::vector<RegionOutcome>& outcomes) {
    // Requests that were written keep an empty cause, which Groups skips, so only failures are
    // counted.
    std::vector<std::string> causes(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (outcomes[i].status != RegionStatus::kDone) {
            causes[i] = CauseOf(jobs[i], outcomes[i]);
        }
    }
    const auto groups = Groups(causes);
    for (const auto& [first, count] : groups) {
        // Each group gets one line, worded from its first failure, with count - 1 as the others.
        ReportFailure(command, Reason(jobs[first], outcomes[first], count - 1));
    }
    // Any group means at least one failure, hence kExitFailure.
    return groups.empty() ? kExitSuccess : kExitFailure;
}

// One warning for each kind of surprise among the files written, naming the first (by its
// --regions line, where it has one) and how many more.
void WarnOfSurprises(std::string_view command, const std::vector<RegionJob>& jobs,
                     const std::vector<RegionOutcome>& outcomes, const RegionRun& run) {
    std::vector<std::string> surprises(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (outcomes[i].status == RegionStatus::kDone) {
            // Only written files are checked. Surprise returns empty for ordinary rectangles,
            // which leaves them out of the grouping.
            surprises[i] = Surprise(jobs[i].request, run.pictureWidth, run.pictureHeight);
        }
    }
    for (const auto& [first, count] : Groups(surprises)) {
        const RegionJob& job = jobs[first];
        const std::string line =
            job.line > 0 ? "line " + std::to_string(job.line) + ", " : std::string();
        const std::string others =
            count > 1 ? " and " + std::to_string(count - 1) + (count == 2 ? " other" : " others")
                      : std::string();
        ReportWarning(command, line + Quoted(job.destination) + others + ": " + surprises[first]);
    }
}

std::string SizeOf(const RegionOutcome& outcome) {
    return std::to_string(outcome.width) + " x " + std::to_string(outcome.height);
}

// For -v: the one file, or one line for them all with the smallest and largest.
void SayWhatWasWritten(const std::vector<RegionJob>& jobs,
                       const std::vector<RegionOutcome>& outcomes, const std::string& folder) {
    std::vector<const RegionOutcome*> done;
    // deep[0] marks a 24-bit file written and deep[1] a 32-bit one; both together are reported as
    // "24 or 32".
    bool deep[2] = {false, false};
    for (const RegionOutcome& o : outcomes) {
        if (o.status == RegionStatus::kDone) {
            done.push_back(&o);
            deep[o.alpha ? 1 : 0] = true;
        }
    }
    const std::string depth =
        deep[0] && deep[1] ? "24 or 32 bits per pixel" : BitsPerPixel(deep[1] ? 32 : 24);
    // A single request is reported on its own, and not at all when it failed.
    if (jobs.size() == 1) {
        if (!done.empty()) {
            std::fprintf(SayingStream(), "wrote %s: %s pixels at %s\n",
                         Quoted(jobs[0].destination).c_str(), SizeOf(outcomes[0]).c_str(),
                         depth.c_str());
        }
        return;
    }
    const auto area = [](const RegionOutcome* a, const RegionOutcome* b) {
        // The areas are widened to 64 bits before multiplying, so large areas do not overflow.
        return std::int64_t{a->width} * a->height < std::int64_t{b->width} * b->height;
    };
    // With no files written, both iterators are end. They are never dereferenced, because `sizes`
    // checks `done` first.
    const auto [least, most] = std::minmax_element(done.begin(), done.end(), area);
    // Sizes compare as text, so extremes of equal area but different shape, such as 2 x 8 and 4 x
    // 4, still show as a range.
    std::string sizes = done.empty() ? std::string("nothing")
                        : SizeOf(**least) == SizeOf(**most)
                            ? SizeOf(**most) + " pixels each"
                            : SizeOf(**least) + " to " + SizeOf(**most) + " pixels";
    std::fprintf(SayingStream(), "wrote %zu of %zu files%s: %s%s\n", done.size(), jobs.size(),
                 folder.empty() ? "" : (" in " + Quoted(folder)).c_str(), sizes.c_str(),
                 done.empty() ? "" : (" at " + depth).c_str());
}

// A run-length source shows its end only as it is decoded: the warning comes after the pass.
void WarnOfCutRows(std::string_view command, const std::string& source,
                   const std::vector<RegionOutcome>& outcomes) {
    // Only written files count; a failed request's cut flag is not reported.
    const auto cut = std::count_if(outcomes.begin(), outcomes.end(), [](const RegionOutcome& o) {
        return o.status == RegionStatus::kDone && o.cut;
    });
    if (cut > 0) {
        ReportWarning(command, Quoted(source) + " ends before its pixel data does; " +
                                   std::to_string(cut) +
                                   (cut == 1 ? " file holds" : " files hold") +
                                   " rows it does not, which the reading made up");
    }
}

// Serves the requests of `jobs` in one pass; those below 1 x 1 get the module's one white
// pixel, which needs no source.
std::vector<RegionOutcome> Serve(const std::string& source, std::vector<RegionJob>& jobs,
                                 const RegionRun& run) {
    // Each request's path points into its job's destination, so `jobs` must not be resized or
    // freed until both CutRegions calls are done.
    std::vector<RegionRequest> real;
    std::vector<RegionRequest> white;
    for (RegionJob& job : jobs) {
        job.request.path = job.destination.c_str();
        const bool empty = job.request.width < 1 || job.request.height < 1;
        RegionRequest request = job.request;
        if (empty) {
            // An empty request is replaced by a default one, keeping only the size 1 x 1 and its
            // path.
            request = RegionRequest{};
            request.width = request.height = 1;
            request.path = job.destination.c_str();
        }
        (empty ? white : real).push_back(request);
    }
    std::vector<RegionOutcome> served(real.size());
    std::vector<RegionOutcome> whites(white.size());
    ProgressBar bar(!run.quiet);
    RegionOptions options;
    options.reading = run.reading;
    options.progress = ProgressBar::Report;
    options.context = &bar;
    options.failOnCut = run.failOnCut;
    options.zerosToFiles = true;
    // Real requests are read from the source with the progress bar. White ones get a null source,
    // whiteForUnreadable and no progress, because nothing is read for them.
    CutRegions(source.c_str(), real.data(), served.data(), real.size(), options);
    options.whiteForUnreadable = true;
    options.progress = nullptr;
    CutRegions(nullptr, white.data(), whites.data(), white.size(), options);
    std::vector<RegionOutcome> outcomes;
    std::size_t nextReal = 0;
    std::size_t nextWhite = 0;
    // The outcomes are merged back in the jobs' order by testing each job's emptiness again. This
    // matches the split above, since only the paths were changed.
    for (const RegionJob& job : jobs) {
        const bool empty = job.request.width < 1 || job.request.height < 1;
        outcomes.push_back(empty ? whites[nextWhite++] : served[nextReal++]);
    }
    return outcomes;
}

}  // namespace

std::string Surprise(const RegionRequest& r, std::int32_t pictureWidth,
                     std::int32_t pictureHeight) {
    if (r.width < 1 || r.height < 1) {
        return "a WIDTH or HEIGHT below 1 gives a 1 x 1 file of one white pixel";
    }
    // Widened to 64 bits so that left + width cannot overflow. For example, a left of -10 and a
    // width of 10 end at 0, wholly to the left.
    const bool outside = std::int64_t{r.left} + r.width <= 0 || r.left >= pictureWidth ||
                         std::int64_t{r.top} + r.height <= 0 || r.top >= pictureHeight;
    // Inside rectangles are never a surprise, and under the cut rule outside ones are not reported
    // here either.
    if (!outside || r.edges == EdgeRule::kCut) {
        return {};
    }
    return "the rectangle lies wholly outside the " + std::to_string(pictureWidth) + " x " +
           std::to_string(pictureHeight) + " picture, so it holds " +
           (r.edges == EdgeRule::kZeros ? "only zeros" : "only the picture's edge pixels");
}

bool EdgesArgument(std::string_view command, const ParsedArguments& arguments, EdgeRule& rule) {
    if (!arguments.Has(kEdgesOption.name)) {
        return true;
    }
    const std::string& value = arguments.Value(kEdgesOption.name);
    // Only these three exact words are accepted; anything else is a usage error naming the value.
    const std::pair<const char*, EdgeRule> rules[] = {
        {"repeat", EdgeRule::kRepeat}, {"cut", EdgeRule::kCut}, {"zeros", EdgeRule::kZeros}};
    for (const auto& [name, named] : rules) {
        if (value == name) {
            rule = named;
            return true;
        }
    }
    ReportUsageError(command, "--edges must be 'repeat', 'cut' or 'zeros', not " + Quoted(value));
    return false;
}

bool PrepareRegionRun(std::string_view command, const ParsedArguments& arguments, Reading reading,
                      SourceHeaders& headers, RegionRun& run) {
    const std::string& source = arguments.positionals[0];
    // `headers` is filled for the caller as well as used here.
    headers = ReadSourceHeaders(source);
    // The pass does not hold its source, so the pixel limit is not the source's.
    const std::string refused = ReasonSourceRefused(source, headers, reading);
    if (!refused.empty()) {
        ReportFailure(command, refused + "; nothing was written");
        return false;
    }
    run.reading = reading;
    run.quiet = arguments.Has("--quiet");
    run.verbose = arguments.verbose;
    run.failOnCut = arguments.Has(kFailOnCutOption.name);
    // When ShortSourceOf finds a cut from the headers alone, ServeRegions leaves out its own
    // cut-rows warning after the pass.
    run.cutWarned = ShortSourceOf(headers, reading).Cut();
    // The picture's size comes from the same judgement the reading uses, so Surprise compares
    // against the picture the pass will read.
    const SourceJudgement& judged = reading == Reading::kFull ? headers.byFull : headers.byContract;
    run.pictureWidth = judged.Width();
    run.pictureHeight = judged.Height();
    // `run` is already filled when this refuses; its answer becomes the function's.
    return AcceptCutSource(command, arguments, source, headers, reading);
}

int ServeRegions(std::string_view command, const std::string& source, std::vector<RegionJob>& jobs,
                 const RegionRun& run) {
    const std::vector<RegionOutcome> outcomes = Serve(source, jobs, run);
    if (!run.cutWarned) {
        WarnOfCutRows(command, source, outcomes);
    }
    WarnOfSurprises(command, jobs, outcomes, run);
    // The exit status comes from the failures alone; the warnings and the summary do not change
    // it.
    const int status = ReportFailures(command, jobs, outcomes);
    if (run.verbose) {
        SayWhatWasWritten(jobs, outcomes, run.folder);
    }
    return status;
}

}  // namespace zoro
