// The C library's calls: each examines its source, serves its requests through the region
// engine, and turns the outcomes into statuses and words. No exception leaves a call.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "c_library/source_status.h"
#include "c_library/zoro.h"
#include "regions/region_engine.h"
#include "regions/tile_grid.h"

namespace zoro {

namespace {

const zoro_options kDefaults{};

const zoro_options& OptionsOf(const zoro_options* options) {
    return options != nullptr ? *options : kDefaults;
}

Reading ReadingOf(const zoro_options& options) {
    return options.reading == ZORO_READING_CONTRACT ? Reading::kContract : Reading::kFull;
}

// Copies `reason` into the caller's buffer, cut to fit.
void Tell(const zoro_options& options, const std::string& reason) {
    if (options.reason != nullptr && options.reason_size > 0) {
        const std::size_t bytes = std::min(reason.size(), options.reason_size - 1);
        std::memcpy(options.reason, reason.data(), bytes);
        options.reason[bytes] = '\0';
    }
}

zoro_status Report(const zoro_options& options, zoro_status status, const std::string& reason) {
    Tell(options, status == ZORO_OK ? std::string() : reason);
    return status;
}

bool Progress(void* context, std::int64_t done, std::int64_t total) {
    const auto* options = static_cast<const zoro_options*>(context);
    return options->progress(options->context, done, total) == 0;
}

// A request's status and, for anything but ZORO_OK, its reason. `source` is what was known
// of the source before the pass.
zoro_status StatusOf(const char* path, const SourceStatus& source, const zoro_request& request,
                     const RegionOutcome& outcome, std::string& reason) {
    switch (outcome.status) {
        case RegionStatus::kDone:
            if (source.status == ZORO_CUT_SHORT) {
                reason = source.reason;
                return ZORO_CUT_SHORT;
            }
            if (outcome.cut) {
                reason = Quoted(path) +
                         " ends before rows the rectangle takes; they are what "
                         "the reading gives missing bytes";
                return ZORO_CUT_SHORT;
            }
            return ZORO_OK;
        case RegionStatus::kSourceCut:
            reason = Quoted(path) + " ends before rows the rectangle needs";
            return ZORO_SOURCE_CUT;
        case RegionStatus::kInvalid:
            reason =
                "the rectangle is below 1 x 1 or beyond the pixel limit, its memory is too "
                "small, or it asks a file for zeros";
            return ZORO_INVALID_ARGUMENT;
        case RegionStatus::kOutside:
            reason = "cut at the picture's edge, nothing of the rectangle is left";
            return ZORO_OUTSIDE;
        case RegionStatus::kSourceRefused:
            reason = "the source changed while it was read";
            return ZORO_CANNOT_READ;
        case RegionStatus::kOverLimit:
            reason = "the output limit is passed";
            return ZORO_OVER_LIMIT;
        case RegionStatus::kFailed:
            reason =
                "cannot write " + Quoted(request.path) + ": " + SystemReason(outcome.error.number);
            return ZORO_CANNOT_WRITE;
        case RegionStatus::kCancelled:
        case RegionStatus::kPending:
            break;
    }
    reason = "cancelled";
    return ZORO_CANCELLED;
}

zoro_request RequestAt(std::int32_t width, std::int32_t height, std::int32_t left,
                       std::int32_t top) {
    zoro_request request{};
    request.width = width;
    request.height = height;
    request.left = left;
    request.top = top;
    return request;
}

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
    return request;
}

// The source by the options' reading; a source cut short fails when the options ask it to.
SourceStatus Examine(const char* path, const zoro_options& options) {
    SourceStatus source = ExamineSource(path, ReadingOf(options));
    if (source.status == ZORO_CUT_SHORT && options.fail_on_cut != 0) {
        source.status = ZORO_SOURCE_CUT;
    }
    return source;
}

// Serves `count` requests in one pass; the first failure, else the first warning, else OK.
// An uncompressed source shows by its length whether it is cut short, before anything is
// written; a run-length stream shows where it ends only as the pass decodes it, so there
// the rows each request takes decide.
zoro_status Serve(const char* path, const zoro_request* requests, std::size_t count,
                  zoro_status* statuses, RegionOutcome* outcomes, const zoro_options& options) {
    const SourceStatus source = Examine(path, options);
    if (source.status < ZORO_OK || requests == nullptr) {
        const zoro_status status = requests == nullptr ? ZORO_INVALID_ARGUMENT : source.status;
        for (std::size_t i = 0; statuses != nullptr && i < count; ++i) {
            statuses[i] = status;
        }
        return Report(options, status, requests == nullptr ? "no requests" : source.reason);
    }
    std::vector<RegionRequest> engine(count);
    std::vector<RegionOutcome> local;
    if (outcomes == nullptr) {
        local.resize(count);
        outcomes = local.data();
    }
    for (std::size_t i = 0; i < count; ++i) {
        engine[i] = RequestOf(requests[i]);
    }
    RegionOptions regionOptions;
    regionOptions.reading = ReadingOf(options);
    regionOptions.maxPixels = options.max_pixels > 0 ? options.max_pixels : -1;
    regionOptions.maxBytes = options.max_bytes > 0 ? options.max_bytes : -1;
    regionOptions.failOnCut = options.fail_on_cut != 0;
    if (options.progress != nullptr) {
        regionOptions.progress = Progress;
        regionOptions.context = const_cast<zoro_options*>(&options);
    }
    CutRegions(path, engine.data(), outcomes, count, regionOptions);
    zoro_status first = ZORO_OK;
    std::string reason;
    for (std::size_t i = 0; i < count; ++i) {
        std::string why;
        const zoro_status status = StatusOf(path, source, requests[i], outcomes[i], why);
        if (statuses != nullptr) {
            statuses[i] = status;
        }
        // A failure outranks a warning, and the first of each is told.
        if (status != ZORO_OK && first >= ZORO_OK && (status < ZORO_OK || first == ZORO_OK)) {
            first = status;
            reason = count > 1 ? "request " + std::to_string(i + 1) + ": " + why : why;
        }
    }
    return Report(options, first, reason);
}

// The picture's size as the reading reads it.
bool PictureSize(const char* path, const zoro_options& options, std::int32_t& width,
                 std::int32_t& height, zoro_status& status) {
    const SourceStatus source = Examine(path, options);
    status = source.status < ZORO_OK ? Report(options, source.status, source.reason) : ZORO_OK;
    width = source.preamble.format.width;
    height = source.preamble.format.height;
    return source.status >= ZORO_OK;
}

zoro_status Tile(const char* source, const char* folder, std::int32_t tileWidth,
                 std::int32_t tileHeight, std::int32_t overlap, int pad, const char* pattern,
                 std::int64_t* tiles, const zoro_options& options) {
    if (tiles != nullptr) {
        *tiles = 0;
    }
    if (folder == nullptr || folder[0] == '\0' || tileWidth < 1 || tileHeight < 1 || overlap < 0 ||
        overlap >= std::min(tileWidth, tileHeight)) {
        return Report(options, ZORO_INVALID_ARGUMENT,
                      "a folder, tiles of 1 x 1 or more and an overlap from 0 to less than the "
                      "tile's sides are needed");
    }
    std::int32_t width = 0, height = 0;
    zoro_status status = ZORO_OK;
    if (!PictureSize(source, options, width, height, status)) {
        return status;
    }
    std::vector<TilePlace> grid;
    const GridProblem problem = LayTiles(width, height, tileWidth, tileHeight, overlap,
                                         pattern != nullptr ? pattern : kTileNamePattern, grid);
    if (problem != GridProblem::kNone) {
        return Report(options, ZORO_INVALID_ARGUMENT,
                      problem == GridProblem::kTooMany
                          ? "the grid has more than " + std::to_string(kMaxTiles) + " tiles"
                          : "the name pattern gives two tiles the same name");
    }
    std::error_code error;
    const std::filesystem::path where = std::filesystem::u8path(folder);
    std::filesystem::create_directories(where, error);
    if (error || !std::filesystem::is_directory(where)) {
        return Report(options, ZORO_CANNOT_WRITE, "cannot make the folder: " + error.message());
    }
    std::vector<std::string> names;
    std::vector<zoro_request> requests;
    for (const TilePlace& tile : grid) {
        names.push_back(std::string(folder) + "/" + tile.name);
        zoro_request request = RequestAt(tileWidth, tileHeight, tile.left, tile.top);
        request.edges = pad != 0 ? ZORO_EDGES_REPEAT : ZORO_EDGES_CUT;
        requests.push_back(request);
    }
    for (std::size_t i = 0; i < requests.size(); ++i) {
        requests[i].path = names[i].c_str();
    }
    std::vector<zoro_status> statuses(requests.size());
    status = Serve(source, requests.data(), requests.size(), statuses.data(), nullptr, options);
    if (tiles != nullptr) {
        *tiles = std::count_if(statuses.begin(), statuses.end(),
                               [](zoro_status s) { return s >= ZORO_OK; });
    }
    return status;
}

// A UTF-16 path as the library's narrow one; empty when it cannot be converted.
std::string Narrow(const char16_t* path) {
    if (path == nullptr) {
        return {};
    }
    const std::size_t units = WideStringLength(path);
    std::string narrow(NarrowBytesNeeded(path, units) + 1, '\0');
    if (!WideToNarrow(path, narrow.data(), narrow.size())) {
        return {};
    }
    narrow.resize(std::strlen(narrow.c_str()));
    return narrow;
}

// Runs `call`; a failure to allocate is ZORO_NO_MEMORY, never an exception to the caller.
template <typename Call>
zoro_status Guarded(const zoro_options* options, Call call) noexcept {
    try {
        return call(OptionsOf(options));
    } catch (const std::bad_alloc&) {
        Tell(OptionsOf(options), "out of memory");
        return ZORO_NO_MEMORY;
    } catch (const std::exception& error) {
        // A name the system's path type refuses, such as a folder that is not UTF-8 on
        // Windows.
        Tell(OptionsOf(options), error.what());
        return ZORO_INVALID_ARGUMENT;
    } catch (...) {
        Tell(OptionsOf(options), "an unknown failure");
        return ZORO_INVALID_ARGUMENT;
    }
}

// Whether a run-length stream ends before it settles the picture's top row, which only
// decoding it shows: the top-left pixel is read, the last the stream gives.
bool RunsCutShort(const char* path) {
    std::uint8_t pixel[4];
    RegionRequest probe;
    probe.width = 1;
    probe.height = 1;
    probe.pixels = pixel;
    probe.stride = sizeof pixel;
    RegionOutcome outcome;
    CutRegions(path, &probe, &outcome, 1, RegionOptions{});
    return outcome.cut;
}

zoro_status InfoOf(const char* path, zoro_info* info, const zoro_options& options) {
    if (info == nullptr) {
        return Report(options, ZORO_INVALID_ARGUMENT, "no place for the information");
    }
    *info = zoro_info{};
    SourceStatus full = ExamineSource(path, Reading::kFull);
    if (full.status == ZORO_OK && full.preamble.format.runLengths && RunsCutShort(path)) {
        full.status = ZORO_CUT_SHORT;
        full.reason = Quoted(path) + " ends before its run-length data does";
    }
    if (full.status < ZORO_OK && full.status != ZORO_UNSUPPORTED) {
        return Report(options, full.status, full.reason);
    }
    const SourceStatus contract = ExamineSource(path, Reading::kContract);
    const InfoHeader& header = full.preamble.header.info;
    const bool accepted = full.preamble.outcome == PreambleOutcome::kAccepted;
    info->width = accepted ? full.preamble.format.width : header.biWidth;
    info->height = accepted ? full.preamble.format.height
                            : static_cast<std::int32_t>(std::min<std::int64_t>(
                                  std::abs(std::int64_t{header.biHeight}), INT32_MAX));
    info->depth = header.biBitCount;
    info->top_down = header.biHeight < 0 ? 1 : 0;
    info->compression = header.biCompression;
    info->header_size = header.biSize;
    info->full = full.status;
    info->contract = contract.status;
    std::snprintf(info->full_reason, sizeof info->full_reason, "%s", full.reason.c_str());
    std::snprintf(info->contract_reason, sizeof info->contract_reason, "%s",
                  contract.reason.c_str());
    return Report(options, ZORO_OK, {});
}

zoro_status ReadRegion(const char* source, std::int32_t width, std::int32_t height,
                       std::int32_t left, std::int32_t top, zoro_layout layout, zoro_edges edges,
                       std::uint8_t* pixels, std::ptrdiff_t stride, std::int32_t* madeWidth,
                       std::int32_t* madeHeight, const zoro_options& options) {
    if (madeWidth != nullptr) {
        *madeWidth = 0;
    }
    if (madeHeight != nullptr) {
        *madeHeight = 0;
    }
    zoro_request request = RequestAt(width, height, left, top);
    request.edges = edges;
    request.pixels = pixels;
    request.stride = stride;
    request.layout = layout;
    if (pixels == nullptr) {
        return Report(options, ZORO_INVALID_ARGUMENT, "no memory given for the pixels");
    }
    RegionOutcome outcome;
    const zoro_status status = Serve(source, &request, 1, nullptr, &outcome, options);
    if (madeWidth != nullptr) {
        *madeWidth = status >= ZORO_OK ? outcome.width : 0;
    }
    if (madeHeight != nullptr) {
        *madeHeight = status >= ZORO_OK ? outcome.height : 0;
    }
    return status;
}

zoro_status Crop(const char* source, const char* destination, std::int32_t width,
                 std::int32_t height, std::int32_t left, std::int32_t top,
                 const zoro_options& options) {
    if (destination == nullptr || destination[0] == '\0') {
        return Report(options, ZORO_INVALID_ARGUMENT, "no destination path");
    }
    zoro_request request = RequestAt(width, height, left, top);
    request.path = destination;
    return Serve(source, &request, 1, nullptr, nullptr, options);
}

}  // namespace

}  // namespace zoro

using zoro::Guarded;

extern "C" {

ZORO_API zoro_status zoro_info_of(const char* path, zoro_info* info, const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) { return zoro::InfoOf(path, info, o); });
}

ZORO_API zoro_status zoro_crop(const char* source, const char* destination, int32_t width,
                               int32_t height, int32_t left, int32_t top,
                               const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return zoro::Crop(source, destination, width, height, left, top, o);
    });
}

ZORO_API zoro_status zoro_read_region(const char* source, int32_t width, int32_t height,
                                      int32_t left, int32_t top, zoro_layout layout,
                                      zoro_edges edges, uint8_t* pixels, ptrdiff_t stride,
                                      int32_t* made_width, int32_t* made_height,
                                      const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return zoro::ReadRegion(source, width, height, left, top, layout, edges, pixels, stride,
                                made_width, made_height, o);
    });
}

ZORO_API zoro_status zoro_crop_many(const char* source, const zoro_request* requests, size_t count,
                                    zoro_status* statuses, const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return zoro::Serve(source, requests, count, statuses, nullptr, o);
    });
}

ZORO_API zoro_status zoro_tile(const char* source, const char* folder, int32_t tile_width,
                               int32_t tile_height, int32_t overlap, int pad, const char* pattern,
                               int64_t* tiles, const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return zoro::Tile(source, folder, tile_width, tile_height, overlap, pad, pattern, tiles, o);
    });
}

ZORO_API zoro_status zoro_info_of_w(const char16_t* path, zoro_info* info,
                                    const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return zoro::InfoOf(zoro::Narrow(path).c_str(), info, o);
    });
}

ZORO_API zoro_status zoro_crop_w(const char16_t* source, const char16_t* destination, int32_t width,
                                 int32_t height, int32_t left, int32_t top,
                                 const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return zoro::Crop(zoro::Narrow(source).c_str(), zoro::Narrow(destination).c_str(), width,
                          height, left, top, o);
    });
}

ZORO_API zoro_status zoro_read_region_w(const char16_t* source, int32_t width, int32_t height,
                                        int32_t left, int32_t top, zoro_layout layout,
                                        zoro_edges edges, uint8_t* pixels, ptrdiff_t stride,
                                        int32_t* made_width, int32_t* made_height,
                                        const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return zoro::ReadRegion(zoro::Narrow(source).c_str(), width, height, left, top, layout,
                                edges, pixels, stride, made_width, made_height, o);
    });
}

}  // extern "C"
