// The calls on a handle: each checks its arguments, serves its requests through the region
// engine, and turns the outcomes into statuses and words.
#include "c_library/source_handle.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "c_library/argument_checks.h"
#include "c_library/reason_buffer.h"
#include "platform/system_reason.h"
#include "regions/box_reduction.h"
#include "regions/region_engine.h"
#include "regions/tile_job.h"

namespace zoro {

namespace {

// The one table from a verdict to a status.
zoro_status StatusOf(SourceVerdict verdict) {
    // kUnsupported, and any value outside the enum, fall through to ZORO_UNSUPPORTED.
    switch (verdict) {
        case SourceVerdict::kTaken:
            return ZORO_OK;
        case SourceVerdict::kCutShort:
            return ZORO_CUT_SHORT;
        case SourceVerdict::kNoPath:
            return ZORO_INVALID_ARGUMENT;
        case SourceVerdict::kNoSuchFile:
            return ZORO_NO_SUCH_FILE;
        case SourceVerdict::kCannotRead:
            return ZORO_CANNOT_READ;
        case SourceVerdict::kNotBmp:
            return ZORO_NOT_BMP;
        case SourceVerdict::kHeadersCut:
            return ZORO_SOURCE_CUT;
        case SourceVerdict::kUnsupported:
            break;
    }
    return ZORO_UNSUPPORTED;
}

// A request's status and, for anything but ZORO_OK, its reason.
zoro_status StatusOf(const zoro_source& source, zoro_status sourceStatus,
                     const std::string& sourceReason, const zoro_request& request,
                     const RegionOutcome& outcome, const std::string& refusal,
                     std::string& reason) {
    switch (outcome.status) {
        case RegionStatus::kDone:
            // Only a request that took rows the file does not hold is cut short: one
            // wholly inside the rows it holds is whole, however short the file.
            if (!outcome.cut) {
                return ZORO_OK;
            }
            // A source already judged cut short keeps its own words. Otherwise the cut showed only
            // in the pass, for example in run-length data, and gets words naming the file.
            reason = sourceStatus == ZORO_CUT_SHORT
                         ? sourceReason
                         : Quoted(source.path) +
                               " ends before rows the rectangle takes; they are what the "
                               "reading gives missing bytes";
            return ZORO_CUT_SHORT;
        case RegionStatus::kSourceCut:
            reason = Quoted(source.path) + " ends before rows the rectangle needs";
            return ZORO_SOURCE_CUT;
        case RegionStatus::kInvalid:
            // The arguments were checked as they came in; the engine refuses a request
            // it cannot make for its own reasons too.
            reason = !refusal.empty() ? refusal
                                      : "the rectangle is below 1 x 1, its output beyond the "
                                        "pixel limit, its reduction finer than its pixels "
                                        "once cut, or its memory could not be had";
            return ZORO_INVALID_ARGUMENT;
        case RegionStatus::kOutside:
            reason = "cut at the picture's edge, nothing of the rectangle is left";
            return ZORO_OUTSIDE;
        case RegionStatus::kSourceRefused:
            reason = "cannot read " + Quoted(source.path) + " again from its first row";
            return ZORO_CANNOT_READ;
        case RegionStatus::kOverLimit:
            reason = "the output limit is passed";
            return ZORO_OVER_LIMIT;
        case RegionStatus::kFailed:
            reason =
                "cannot write " + Quoted(request.path) + ": " + SystemReason(outcome.error.number);
            return ZORO_CANNOT_WRITE;
        // Cancelled, pending and any value outside the enum are all reported as cancelled.
        case RegionStatus::kCancelled:
        case RegionStatus::kPending:
            break;
    }
    reason = "cancelled";
    return ZORO_CANCELLED;
}

// The edges and layout values fall back to kRepeat and kBgra when none matches, but RequestRefusal
// refuses such values before this runs. Reduce 0 becomes factor 1.
RegionRequest RequestOf(const zoro_request& r) {
    RegionRequest request;
    request.width = r.width;
    request.height = r.height;
    request.left = r.left;
    request.top = r.top;
    request.edges = r.edges == ZORO_EDGES_ZEROS ? EdgeRule::kZeros
                    : r.edges == ZORO_EDGES_CUT ? EdgeRule::kCut
                                                : EdgeRule::kRepeat;
    request.path = r.path;
    request.pixels = r.pixels;
    request.stride = r.stride;
    request.layout = r.layout == ZORO_RGB    ? PixelLayout::kRgb
                     : r.layout == ZORO_BGR  ? PixelLayout::kBgr
                     : r.layout == ZORO_RGBA ? PixelLayout::kRgba
                                             : PixelLayout::kBgra;
    request.reduction.factor = r.reduce == 0 ? 1 : r.reduce;
    request.fileAlpha = r.alpha != 0;
    return request;
}

// The structs as 2.0 had them: callers compiled against it give their sizes, which hold
// padding where later fields now lie.
struct Request20 {
    // The fields must keep zoro_request's order. Only this struct's sizeof is used, as the older
    // size that RequestSizeKnown takes.
    std::size_t struct_size;
    std::int32_t width, height, left, top;
    zoro_edges edges;
    const char* path;
    std::uint8_t* pixels;
    std::ptrdiff_t stride;
    zoro_layout layout;
};
struct Tiling20 {
    // Only this struct's sizeof is used, as the older size that TilingIn takes. A caller of that
    // size is copied only up to reduce.
    std::size_t struct_size;
    std::int32_t tile_width, tile_height, overlap;
    int pad;
    const char* pattern;
};

bool RequestSizeKnown(std::size_t size) {
    return size == sizeof(zoro_request) || size == sizeof(Request20);
}

// Request `i` of an array of the caller's size, with the fields its release lacks 0.
zoro_request RequestAt(const zoro_request* requests, std::size_t i) {
    const std::size_t size = requests->struct_size;
    // An older request is copied up to reduce, so reduce and the fields after it keep
    // ZORO_REQUEST_INIT's values. The step between entries is the caller's struct_size: with
    // 56-byte requests, entry 2 starts 112 bytes in.
    const std::size_t fields = size == sizeof(zoro_request) ? size : offsetof(zoro_request, reduce);
    zoro_request request = ZORO_REQUEST_INIT;
    std::memcpy(&request, reinterpret_cast<const unsigned char*>(requests) + i * size, fields);
    return request;
}

// Why the first of the caller's requests cannot be read at all.
std::string RequestsRefusal(const zoro_request* requests, const char* field) {
    if (requests == nullptr) {
        return std::string(field) + " is null";
    }
    // Only the first request's struct_size is read here; CropManyOn compares the others with it.
    return RequestSizeKnown(requests->struct_size)
               ? std::string()
               : StructSizeRefusal("zoro_request", requests->struct_size,
                                   {sizeof(zoro_request), sizeof(Request20)});
}

// The caller's tiling in `given`, with the fields its release lacks 0, or why it is
// refused.
std::string TilingIn(const char* folder, const zoro_tiling* tiling, zoro_tiling& given) {
    const std::string path = PathRefusal("folder", folder);
    // The folder is checked before the tiling pointer, so a null folder is told even when tiling
    // is null too.
    if (!path.empty() || tiling == nullptr) {
        return !path.empty() ? path : "tiling is null";
    }
    const bool current = tiling->struct_size == sizeof(zoro_tiling);
    if (!current && tiling->struct_size != sizeof(Tiling20)) {
        return StructSizeRefusal("zoro_tiling", tiling->struct_size,
                                 {sizeof(zoro_tiling), sizeof(Tiling20)});
    }
    std::memcpy(&given, tiling, current ? sizeof(zoro_tiling) : offsetof(zoro_tiling, reduce));
    return TilingRefusal(given);
}

RegionOptions EngineOptions(const zoro_source& source, const zoro_options& options) {
    RegionOptions engine;
    engine.reading = source.reading;
    // A limit of 0, meaning no limit, is passed to the engine as -1. OptionsRefusal refuses
    // negative limits before this runs.
    engine.maxPixels = options.max_pixels > 0 ? options.max_pixels : -1;
    engine.maxBytes = options.max_bytes > 0 ? options.max_bytes : -1;
    engine.failOnCut = options.fail_on_cut != 0;
    engine.releaseAfterPass = source.once;
    if (options.progress != nullptr) {
        // The engine calls ForwardProgress with a pointer to the caller's options as its context,
        // so those options must stay alive for the whole pass.
        engine.progress = ForwardProgress;
        engine.context = const_cast<zoro_options*>(&options);
    }
    return engine;
}

// Gives every request the same status, when statuses is not null, and reports the reason once.
zoro_status FailAll(zoro_source& source, const zoro_options& options, zoro_status* statuses,
                    std::size_t count, zoro_status status, const std::string& reason) {
    for (std::size_t i = 0; statuses != nullptr && i < count; ++i) {
        statuses[i] = status;
    }
    return Report(source, options, status, reason);
}

// Serves the engine's requests beside the caller's; the first failure, else the first
// warning, else OK. A request the engine refuses has its words in `refusals`, if given. An
// uncompressed source shows by its length whether it is cut short, before anything is written; a
// run-length stream shows where it ends only as the pass decodes it, so there the rows each request
// takes decide.
zoro_status Serve(zoro_source& source, const RegionRequest* engine, const zoro_request* requests,
                  std::size_t count, zoro_status* statuses, RegionOutcome* outcomes,
                  const zoro_options& options, const std::string* refusals = nullptr) {
    std::string sourceReason;
    // A source that cannot be read fails every request before the engine runs. A warning, such as
    // a cut-short source, lets the pass go on.
    const zoro_status sourceStatus = StatusOfSource(source, options, sourceReason);
    if (sourceStatus < ZORO_OK) {
        return FailAll(source, options, statuses, count, sourceStatus, sourceReason);
    }
    // All requests are served by this one call, with outcome i belonging to request i.
    CutRegions(source.source, engine, outcomes, count, EngineOptions(source, options));
    zoro_status first = ZORO_OK;
    std::string reason;
    for (std::size_t i = 0; i < count; ++i) {
        std::string why;
        const zoro_status status =
            StatusOf(source, sourceStatus, sourceReason, requests[i], outcomes[i],
                     refusals != nullptr ? refusals[i] : std::string(), why);
        if (statuses != nullptr) {
            statuses[i] = status;
        }
        // A failure outranks a warning, and the first of each is told.
        if (status != ZORO_OK && first >= ZORO_OK && (status < ZORO_OK || first == ZORO_OK)) {
            first = status;
            // With more than one request, the reason names the request from 1, as in "request 3:
            // ...".
            reason = count > 1 ? "request " + std::to_string(i + 1) + ": " + why : why;
        }
    }
    return Report(source, options, first, reason);
}

// Whether a run-length stream ends before it settles the picture's top row, which only
// decoding it shows: the top-left pixel is read, the last the stream gives.
bool RunsCutShort(zoro_source& source) {
    // Four bytes hold one pixel in any of the layouts, which take 3 or 4 bytes each.
    std::uint8_t pixel[4];
    RegionRequest probe;
    probe.width = 1;
    probe.height = 1;
    probe.pixels = pixel;
    probe.stride = sizeof pixel;
    RegionOutcome outcome;
    RegionOptions options;
    // Only the reading is set; the caller's limits, progress and fail_on_cut play no part in the
    // probe.
    options.reading = source.reading;
    CutRegions(source.source, &probe, &outcome, 1, options);
    return outcome.cut;
}

// The judgement of one reading as zoro_info gives it: a status, and words that name the
// file after the reason, so that the reason stays when a long path is cut off.
zoro_status Judged(zoro_source& source, const SourceJudgement& judgement, Reading reading,
                   char (&reason)[sizeof zoro_info::full_reason]) {
    std::string words = UnnamedReason(judgement, reading);
    zoro_status status = StatusOf(judgement.verdict);
    // Only a run-length file that was taken is probed, and only for the reading the source was
    // opened with, since the probe decodes with source.reading.
    if (status == ZORO_OK && judgement.preamble.format.runLengths && reading == source.reading &&
        RunsCutShort(source)) {
        status = ZORO_CUT_SHORT;
        words = "the file ends before its run-length data does";
    }
    // An empty reason stays empty. Otherwise the path goes last, in parentheses, so a short buffer
    // cuts it and keeps the reason.
    CopyReason(words.empty() ? words : words + " (" + Quoted(source.path) + ")", reason,
               sizeof reason);
    return status;
}

}  // namespace

bool ForwardProgress(void* options, std::int64_t done, std::int64_t total) {
    const auto* given = static_cast<const zoro_options*>(options);
    // Returns true only when the caller's callback gives 0; any other value from it becomes false.
    return given->progress(given->context, done, total) == 0;
}

bool OptionsKnown(const zoro_options* options) noexcept {
    // A null pointer is taken and stands for the defaults. Any struct_size other than the current
    // one is refused.
    return options == nullptr || options->struct_size == sizeof(zoro_options);
}

const zoro_options& OptionsOr(const zoro_options* options, const zoro_options& fallback) noexcept {
    return options != nullptr ? *options : fallback;
}

zoro_status Report(zoro_source& source, const zoro_options& options, zoro_status status,
                   const std::string& reason) {
    // The reason is kept on the source, or cleared on ZORO_OK, and then copied into the caller's
    // buffer. CopyReason writes nothing when there is no buffer.
    source.reason = status == ZORO_OK ? std::string() : reason;
    CopyReason(source.reason, options.reason, options.reason_size);
    return status;
}

zoro_status StatusOfSource(const zoro_source& source, const zoro_options& options,
                           std::string& reason) {
    const SourceJudgement& judgement = source.source.Judgement();
    reason = DescribeJudgement(judgement, source.path.c_str(), source.reading);
    const zoro_status status = StatusOf(judgement.verdict);
    // With fail_on_cut set, a cut-short source is the failure ZORO_SOURCE_CUT rather than a
    // warning.
    return status == ZORO_CUT_SHORT && options.fail_on_cut != 0 ? ZORO_SOURCE_CUT : status;
}

zoro_status InfoOn(zoro_source& source, zoro_info* info, const zoro_options& options) {
    // Only the current zoro_info size is taken; there is no older layout for it.
    if (info == nullptr || info->struct_size != sizeof(zoro_info)) {
        return Report(source, options, ZORO_INVALID_ARGUMENT,
                      info == nullptr
                          ? "info is null"
                          : StructSizeRefusal("zoro_info", info->struct_size, {sizeof(zoro_info)}));
    }
    const bool byFull = source.reading == Reading::kFull;
    const SourceJudgement own = source.source.Judgement();
    // The other reading is judged only when this one took the file or found it unsupported.
    // Otherwise both names refer to the one judgement, and its failure is reported.
    const SourceJudgement other =
        own.Taken() || own.verdict == SourceVerdict::kUnsupported
            ? source.source.Rejudge(byFull ? Reading::kContract : Reading::kFull)
            : own;
    // full and contract name the judgements by reading, whichever reading the source was opened
    // with.
    const SourceJudgement& full = byFull ? own : other;
    const SourceJudgement& contract = byFull ? other : own;
    zoro_info made{};
    made.full = Judged(source, full, Reading::kFull, made.full_reason);
    // A full-reading failure other than unsupported ends the call. An unsupported file still gets
    // its fields and the contract's verdict.
    if (made.full < ZORO_OK && made.full != ZORO_UNSUPPORTED) {
        return Report(source, options, made.full,
                      DescribeJudgement(full, source.path.c_str(), Reading::kFull));
    }
    made.contract = Judged(source, contract, Reading::kContract, made.contract_reason);
    // Every header field comes from the full reading's judgement, even when the source was opened
    // with the contract's reading.
    const InfoHeader& header = full.preamble.header.info;
    made.struct_size = sizeof(zoro_info);
    made.width = full.Width();
    made.height = full.Height();
    made.depth = header.biBitCount;
    made.top_down = header.biHeight < 0 ? 1 : 0;
    made.compression = header.biCompression;
    made.header_size = header.biSize;
    *info = made;
    return Report(source, options, ZORO_OK, {});
}

zoro_status CropOn(zoro_source& source, const char* destination, std::int32_t width,
                   std::int32_t height, std::int32_t left, std::int32_t top,
                   const zoro_options& options) {
    // The crop is built as a file request, so that it goes through the same checks and the same
    // Serve path as the other calls.
    zoro_request request = ZORO_REQUEST_INIT;
    request.width = width;
    request.height = height;
    request.left = left;
    request.top = top;
    request.path = destination;
    std::string why = PathRefusal("destination", destination);
    why = why.empty() ? RequestRefusal(request) : why;
    if (!why.empty()) {
        return Report(source, options, ZORO_INVALID_ARGUMENT, why);
    }
    const RegionRequest engine = RequestOf(request);
    RegionOutcome outcome;
    return Serve(source, &engine, &request, 1, nullptr, &outcome, options);
}

zoro_status ReadRegionOn(zoro_source& source, const zoro_request* request, std::int32_t* madeWidth,
                         std::int32_t* madeHeight, const zoro_options& options) {
    for (std::int32_t* made : {madeWidth, madeHeight}) {
        if (made != nullptr) {
            *made = 0;
        }
    }
    std::string why = RequestsRefusal(request, "request");
    // A region is read only into memory, so a set path is refused before anything else is read
    // from the request.
    if (why.empty() && request->path != nullptr) {
        why = "path is not null: a region is read into memory, at pixels";
    }
    // The request is read only after its pointer and struct_size are taken.
    const zoro_request whole = why.empty() ? RequestAt(request, 0) : zoro_request{};
    why = why.empty() ? RequestRefusal(whole) : why;
    if (!why.empty()) {
        return Report(source, options, ZORO_INVALID_ARGUMENT, why);
    }
    const RegionRequest engine = RequestOf(whole);
    RegionOutcome outcome;
    const zoro_status status = Serve(source, &engine, &whole, 1, nullptr, &outcome, options);
    // The sizes are written on OK or a warning; a failure leaves the 0 written at the start.
    if (madeWidth != nullptr) {
        *madeWidth = status >= ZORO_OK ? outcome.width : 0;
    }
    if (madeHeight != nullptr) {
        *madeHeight = status >= ZORO_OK ? outcome.height : 0;
    }
    return status;
}

namespace {

// Two file requests with one destination, which one pass would write twice, the second
// over the first: their indexes, from 1, in a reason; empty when every file has its own.
// A request refused for another reason writes nothing.
std::string SameDestinations(const std::vector<zoro_request>& requests,
                             const std::vector<std::string>& refusals) {
    // Each path maps to the first request that writes it, which gives the earlier index in the
    // reason.
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // Memory requests, and requests already refused, write no file and are skipped.
        if (requests[i].path == nullptr || !refusals[i].empty()) {
            continue;
        }
        const auto [at, added] = seen.emplace(requests[i].path, i);
        if (!added) {
            return "requests " + std::to_string(at->second + 1) + " and " + std::to_string(i + 1) +
                   " both write " + Quoted(requests[i].path);
        }
    }
    return {};
}

}  // namespace

zoro_status CropManyOn(zoro_source& source, const zoro_request* requests, std::size_t count,
                       zoro_status* statuses, const zoro_options& options) {
    // An empty array may be any pointer, even one past the caller's storage.
    if (count == 0) {
        return Report(source, options, ZORO_OK, {});
    }
    // The array's step is the size its first request gives; every one must give the same.
    std::string why = RequestsRefusal(requests, "requests");
    std::vector<zoro_request> whole;
    // Every entry is read at the first request's step. The loop stops at the first entry whose own
    // struct_size differs from the first's.
    for (std::size_t i = 0; why.empty() && i < count; ++i) {
        whole.push_back(RequestAt(requests, i));
        if (whole.back().struct_size != requests->struct_size) {
            why = "request " + std::to_string(i + 1) + ": " +
                  StructSizeRefusal("zoro_request", whole.back().struct_size,
                                    {requests->struct_size}) +
                  " as the first one gives it";
        }
    }
    if (!why.empty()) {
        return FailAll(source, options, statuses, count, ZORO_INVALID_ARGUMENT, why);
    }
    // A refused request goes to the engine as 0 x 0, which it refuses too, so that the
    // others are served in their places.
    std::vector<std::string> refusals(count);
    std::vector<RegionRequest> engine(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Each request is checked on its own, and a refused one keeps its words for its status.
        refusals[i] = RequestRefusal(whole[i]);
        engine[i] = refusals[i].empty() ? RequestOf(whole[i]) : RegionRequest{};
    }
    const std::string same = SameDestinations(whole, refusals);
    // A shared destination refuses the whole batch before anything is written.
    if (!same.empty()) {
        return FailAll(source, options, statuses, count, ZORO_INVALID_ARGUMENT, same);
    }
    std::vector<RegionOutcome> outcomes(count);
    return Serve(source, engine.data(), whole.data(), count, statuses, outcomes.data(), options,
                 refusals.data());
}

zoro_status TileOn(zoro_source& source, const char* folder, const zoro_tiling* tiling,
                   std::int64_t* tiles, const zoro_options& options) {
    if (tiles != nullptr) {
        *tiles = 0;
    }
    zoro_tiling given = ZORO_TILING_INIT;
    std::string reason = TilingIn(folder, tiling, given);
    if (!reason.empty()) {
        return Report(source, options, ZORO_INVALID_ARGUMENT, reason);
    }
    const zoro_status status = StatusOfSource(source, options, reason);
    if (status < ZORO_OK) {
        return Report(source, options, status, reason);
    }
    Tiling shape;
    shape.tileWidth = given.tile_width;
    shape.tileHeight = given.tile_height;
    shape.overlap = given.overlap;
    shape.pad = given.pad != 0;
    // A null pattern becomes an empty one, and reduce 0 becomes 1.
    shape.pattern = given.pattern != nullptr ? given.pattern : "";
    shape.reduce = given.reduce == 0 ? 1 : given.reduce;
    shape.alpha = given.alpha != 0;
    const SourceJudgement& judgement = source.source.Judgement();
    // The job is laid over the picture's size as the full reading judged it, one file request for
    // each tile.
    TileJob job = LayTileJob(judgement.Width(), judgement.Height(), shape, folder);
    if (job.problem != TilingProblem::kNone) {
        // A folder problem is reported as a write failure; any other tiling problem is an invalid
        // argument.
        return Report(
            source, options,
            job.problem == TilingProblem::kNoFolder ? ZORO_CANNOT_WRITE : ZORO_INVALID_ARGUMENT,
            job.reason);
    }
    // The C requests carry only the paths, which the failure words name. The engine gets
    // job.requests.
    std::vector<zoro_request> requests(job.requests.size(), zoro_request ZORO_REQUEST_INIT);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        requests[i].path = job.requests[i].path;
    }
    std::vector<zoro_status> statuses(requests.size());
    std::vector<RegionOutcome> outcomes(requests.size());
    const zoro_status served = Serve(source, job.requests.data(), requests.data(), requests.size(),
                                     statuses.data(), outcomes.data(), options);
    // Counts the tiles that came out OK or with a warning.
    if (tiles != nullptr) {
        *tiles = std::count_if(statuses.begin(), statuses.end(),
                               [](zoro_status s) { return s >= ZORO_OK; });
    }
    return served;
}

zoro_status ThumbnailOn(zoro_source& source, const zoro_request* request, std::int32_t* madeWidth,
                        std::int32_t* madeHeight, const zoro_options& options) {
    for (std::int32_t* made : {madeWidth, madeHeight}) {
        if (made != nullptr) {
            *made = 0;
        }
    }
    std::string reason = RequestsRefusal(request, "request");
    zoro_request whole = reason.empty() ? RequestAt(request, 0) : zoro_request{};
    reason = reason.empty() ? ThumbnailRefusal(whole) : reason;
    if (!reason.empty()) {
        return Report(source, options, ZORO_INVALID_ARGUMENT, reason);
    }
    const zoro_status status = StatusOfSource(source, options, reason);
    if (status < ZORO_OK) {
        return Report(source, options, status, reason);
    }
    const SourceJudgement& judgement = source.source.Judgement();
    std::int32_t fitWidth = 0, fitHeight = 0;
    // The thumbnail's size within the bound comes from the picture's size, and the memory check
    // below needs it.
    FitInside(judgement.Width(), judgement.Height(), whole.width, whole.height, fitWidth,
              fitHeight);
    // The memory must hold the thumbnail, whose size the picture's gives.
    reason = whole.path == nullptr ? MemoryRefusal(whole, fitWidth, fitHeight) : std::string();
    if (!reason.empty()) {
        return Report(source, options, ZORO_INVALID_ARGUMENT, reason);
    }
    // The whole picture is read at its own size, from the top-left, with repeated edges.
    whole.width = judgement.Width();
    whole.height = judgement.Height();
    whole.left = whole.top = 0;
    whole.edges = ZORO_EDGES_REPEAT;
    RegionRequest engine = RequestOf(whole);
    // The caller's reduce is dropped. A reduction to the fitted size is set only when that size
    // differs from the picture's, so a picture already inside the bound is copied at full size.
    engine.reduction = Reduction{};
    if (fitWidth != whole.width || fitHeight != whole.height) {
        engine.reduction.width = fitWidth;
        engine.reduction.height = fitHeight;
    }
    RegionOutcome outcome;
    const zoro_status served = Serve(source, &engine, &whole, 1, nullptr, &outcome, options);
    // The sizes are written only on OK or a warning; a failure leaves the 0 written at the start.
    if (served >= ZORO_OK) {
        for (auto [made, size] :
             {std::pair{madeWidth, fitWidth}, std::pair{madeHeight, fitHeight}}) {
            if (made != nullptr) {
                *made = size;
            }
        }
    }
    return served;
}

}  // namespace zoro
