// The exported calls. The path calls open a handle on the stack, make the handle's call and
// close it; every call runs guarded, so that no exception leaves the library.
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "c_library/argument_checks.h"
#include "c_library/reason_buffer.h"
#include "c_library/source_handle.h"
#include "c_library/zoro.h"
#include "platform/platform.h"
#include "regions/box_reduction.h"

namespace zoro {

namespace {

// The fallback set of options handed to OptionsOr, so a call made with null options still runs
// with the values ZORO_OPTIONS_INIT sets.
const zoro_options kDefaults = ZORO_OPTIONS_INIT;

// Any reading value other than ZORO_READING_CONTRACT, including one the library does not name,
// gives the full reading.
Reading ReadingOf(const zoro_options& options) {
    return options.reading == ZORO_READING_CONTRACT ? Reading::kContract : Reading::kFull;
}

// Copies `reason` into the options' buffer, where there is one.
void Tell(const zoro_options* options, std::string_view reason) noexcept {
    // With null options there is nowhere to write, so the words are dropped and the call still
    // returns its status.
    if (options != nullptr) {
        CopyReason(reason, options->reason, options->reason_size);
    }
}

// A call refused before it reached the handle's own calls: the words go to the options'
// buffer, when the options are of a size the library knows (else the buffer cannot be
// trusted), and to the handle, if there is one.
zoro_status Refused(const zoro_options* options, zoro_source* handle, zoro_status status,
                    const char* reason) noexcept {
    // Passing null to Tell drops the words for options of an unknown size, while the status is
    // still returned.
    Tell(OptionsKnown(options) ? options : nullptr, reason);
    if (handle != nullptr) {
        // Assigning the words may need memory, and this runs inside Guarded's own catch, so a
        // second failure to allocate must not escape.
        try {
            handle->reason = reason;
        } catch (const std::bad_alloc&) {
            // A failed assignment leaves the earlier words in place; clearing them keeps
            // zoro_source_reason from showing the reason of an older call.
            handle->reason.clear();
        }
    }
    return status;
}

// Runs `call` with options the library takes; a failure to allocate is ZORO_NO_MEMORY,
// never an exception to the caller.
template <typename Call>
zoro_status Guarded(const zoro_options* options, Call call,
                    zoro_source* handle = nullptr) noexcept {
    // The options are judged before `call` runs, so no handle call sees options of an unknown size
    // or ones OptionsRefusal objects to.
    try {
        // The refusal is built as a std::string inside the try, so running out of memory while
        // building it is caught below as ZORO_NO_MEMORY.
        const std::string why =
            !OptionsKnown(options)
                ? StructSizeRefusal("zoro_options", options->struct_size, {sizeof(zoro_options)})
                : OptionsRefusal(OptionsOr(options, kDefaults));
        // An empty string means the options passed both checks.
        if (!why.empty()) {
            return Refused(options, handle, ZORO_INVALID_ARGUMENT, why.c_str());
        }
        // The resolved options, not the raw pointer, reach `call`, so the calls below never test
        // the options for null themselves.
        return call(OptionsOr(options, kDefaults));
    } catch (const std::bad_alloc&) {
        // Passing `handle` lets a handle call's failure be read later through zoro_source_reason,
        // as well as from the options' buffer.
        return Refused(options, handle, ZORO_NO_MEMORY, "out of memory");
    } catch (const std::exception& error) {
        // A name the system's path type refuses, such as a folder that is not UTF-8 on
        // Windows.
        return Refused(options, handle, ZORO_INVALID_ARGUMENT, error.what());
    } catch (...) {
        // Anything thrown that is not a std::exception carries no words of its own, so a fixed
        // reason stands in for it.
        return Refused(options, handle, ZORO_INVALID_ARGUMENT, "an unknown failure");
    }
}

// A call on a handle made for one path call: the source read by the options' reading and
// let go once its rows are read.
template <typename Call>
zoro_status OnPath(const char* path, const zoro_options& options, Call call) {
    // The source lives on this stack frame and ends when `call` returns, so nothing the caller
    // gets back may point into it.
    zoro_source source(path, ReadingOf(options));
    source.once = true;
    return call(source);
}

// A UTF-16 path as the library's narrow one. On Windows a name that is not well-formed
// UTF-16 is refused (false): the file system would be handed another name.
bool Narrow(const char16_t* path, std::string& narrow) {
    narrow.clear();
    // A null path is not refused here: it yields true with an empty string, and WithNarrow hands
    // the callee a null pointer for it.
    if (path == nullptr) {
        return true;
    }
    const std::size_t units = WideStringLength(path);
#if defined(_WIN32)
    // Each unit is checked in turn: a high surrogate must be followed at once by a low one, and a
    // low one may never stand alone. For example, D83D DE00 passes as one pair, while a lone DC00,
    // or a D800 as the last unit, gives false.
    for (std::size_t i = 0; i < units; ++i) {
        const bool high = path[i] >= 0xD800 && path[i] <= 0xDBFF;
        const bool low = path[i] >= 0xDC00 && path[i] <= 0xDFFF;
        if (low || (high && !(i + 1 < units && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF))) {
            return false;
        }
        // After a high surrogate, the low unit that completes the pair was already checked, so it
        // is skipped.
        i += high ? 1 : 0;
    }
#endif
    // One more byte than the narrow form needs is kept for the terminating zero that WideToNarrow
    // writes.
    narrow.assign(NarrowBytesNeeded(path, units) + 1, '\0');
    if (!WideToNarrow(path, narrow.data(), narrow.size())) {
        return false;
    }
    // The string is cut back to the bytes before the first zero, so its size() matches what strlen
    // sees.
    narrow.resize(std::strlen(narrow.c_str()));
    return true;
}

// A UTF-16 path argument and its name in the words.
struct WidePath {
    const char* name;
    const char16_t* path;
};

// Runs `call` with the UTF-16 paths made narrow, or refuses them.
template <typename Call>
zoro_status WithNarrow(const zoro_options& options, std::initializer_list<WidePath> wide,
                       Call call) {
    // The arrays have room for three paths, the most any call below passes (zoro_tile_w: source,
    // folder and pattern).
    std::string narrow[3];
    const char* text[3] = {};
    std::size_t i = 0;
    for (const auto [name, path] : wide) {
        // The first path that fails stops the loop, so only its name goes into the words.
        if (!Narrow(path, narrow[i])) {
            // `options` is what Guarded resolved, so the words reach the caller's buffer when the
            // caller gave one.
            Tell(&options, std::string(name) + " is not well-formed UTF-16");
            return ZORO_INVALID_ARGUMENT;
        }
        // A null path stays null rather than becoming an empty string, so the callee can tell a
        // missing argument from an empty one.
        text[i] = path != nullptr ? narrow[i].c_str() : nullptr;
        ++i;
    }
    // Slots for paths the list did not hold stay null, and callers with fewer paths ignore them.
    return call(text[0], text[1], text[2]);
}

zoro_source* OpenSource(const char* path, const zoro_options& options, zoro_status* status) {
    // The handle is on the heap because it outlives this call; the caller owns it and frees it
    // with zoro_close.
    auto* source = new zoro_source(path, ReadingOf(options));
    // A copy of the options is kept so that later handle calls given null options, and
    // zoro_source_info, run with the options the handle was opened with.
    source->options = options;
    source->options.reason = nullptr;  // the caller's buffer need not outlive this call
    source->options.reason_size = 0;
    std::string reason;
    // StatusOfSource's verdict decides both what the caller is told and whether the handle
    // survives.
    zoro_status found = StatusOfSource(*source, options, reason);
    Report(*source, options, found, reason);
    if (status != nullptr) {
        *status = found;
    }
    // Only a status below ZORO_OK is a failure. ZORO_OK or any higher status keeps the handle, and
    // the caller still sees that status.
    if (found < ZORO_OK) {
        delete source;
        return nullptr;
    }
    return source;
}

zoro_source* OpenGuarded(const char* path, const zoro_options* options, zoro_status* status) {
    // Stays null when Guarded refuses the options or catches a failure, so the caller then gets
    // null together with the status.
    zoro_source* source = nullptr;
    const zoro_status found = Guarded(options, [&](const zoro_options& o) {
        zoro_status opened = ZORO_OK;
        source = OpenSource(path, o, &opened);
        return opened;
    });
    // Guarded's result, not just OpenSource's, is reported, so a refusal of the options also
    // reaches `status`.
    if (status != nullptr) {
        *status = found;
    }
    return source;
}

zoro_status TilePath(const char* source, const char* folder, std::int32_t tileWidth,
                     std::int32_t tileHeight, std::int32_t overlap, int pad, const char* pattern,
                     std::int64_t* tiles, const zoro_options& options) {
    // Starting from ZORO_TILING_INIT keeps every field not set below at the library's default.
    zoro_tiling tiling = ZORO_TILING_INIT;
    tiling.tile_width = tileWidth;
    tiling.tile_height = tileHeight;
    tiling.overlap = overlap;
    tiling.pad = pad;
    tiling.pattern = pattern;
    // Shared by zoro_tile and zoro_tile_w, which differ only in how their paths arrive.
    return OnPath(source, options,
                  [&](zoro_source& s) { return TileOn(s, folder, &tiling, tiles, options); });
}

// `layout` and `edges` are the ints the caller gave, which the request's check judges.
zoro_status ReadRegionPath(const char* source, std::int32_t width, std::int32_t height,
                           std::int32_t left, std::int32_t top, int layout, int edges,
                           std::uint8_t* pixels, std::ptrdiff_t stride, std::int32_t* madeWidth,
                           std::int32_t* madeHeight, const zoro_options& options) {
    // Starting from ZORO_REQUEST_INIT keeps every field not set below at its default.
    zoro_request request = ZORO_REQUEST_INIT;
    request.width = width;
    request.height = height;
    request.left = left;
    request.top = top;
    // The raw int is stored without a check here, so a value outside the enum reaches ReadRegionOn
    // unchanged.
    SetEnumValue(request.edges, edges);
    request.pixels = pixels;
    request.stride = stride;
    SetEnumValue(request.layout, layout);
    return OnPath(source, options, [&](zoro_source& s) {
        return ReadRegionOn(s, &request, madeWidth, madeHeight, options);
    });
}

}  // namespace

}  // namespace zoro

using zoro::Guarded;
using zoro::OnPath;

namespace {

// A call on a handle, with its options or, for none, those the handle was opened with.
template <typename Call>
zoro_status OnHandle(zoro_source* source, const zoro_options* options, Call call) noexcept {
    // With no handle, the words can only go to the options' buffer.
    if (source == nullptr) {
        return zoro::Refused(options, nullptr, ZORO_INVALID_ARGUMENT, "source is null");
    }
    // With null options the handle's own copy is used, whose reason buffer was cleared at open, so
    // such calls write their words only to the handle.
    return Guarded(
        options != nullptr ? options : &source->options,
        [&](const zoro_options& o) { return call(*source, o); }, source);
}

}  // namespace

extern "C" {

ZORO_API const char* zoro_version(void) {
    return ZORO_VERSION_TEXT;
}

ZORO_API int zoro_version_number(void) {
    return ZORO_VERSION_NUMBER;
}

// On failure this returns null and sets `status` when `status` is not null.
ZORO_API zoro_source* zoro_open(const char* path, const zoro_options* options,
                                zoro_status* status) {
    return zoro::OpenGuarded(path, options, status);
}

ZORO_API zoro_source* zoro_open_w(const char16_t* path, const zoro_options* options,
                                  zoro_status* status) {
    zoro_source* source = nullptr;
    // The options are judged before the path is narrowed, so options of an unknown size are
    // refused before their buffer is written.
    const zoro_status found = Guarded(options, [&](const zoro_options& o) {
        return zoro::WithNarrow(o, {{"path", path}},
                                [&](const char* narrow, const char*, const char*) {
                                    zoro_status opened = ZORO_OK;
                                    source = zoro::OpenSource(narrow, o, &opened);
                                    return opened;
                                });
    });
    if (status != nullptr) {
        *status = found;
    }
    return source;
}

ZORO_API void zoro_close(zoro_source* source) {
    // Deleting null does nothing, so closing a handle that failed to open is harmless.
    delete source;
}

ZORO_API const char* zoro_source_reason(const zoro_source* source) {
    // The pointer leads into the handle's string, so it holds only until the next call on the
    // handle changes the reason or the handle is closed.
    return source != nullptr ? source->reason.c_str() : "no source";
}

ZORO_API zoro_status zoro_source_info(zoro_source* source, zoro_info* info) {
    if (source == nullptr) {
        // No options are given here, so a null handle is refused with no words at all.
        return ZORO_INVALID_ARGUMENT;
    }
    // The handle's stored options always apply, and the handle is not passed, so a refusal from
    // Guarded does not change the handle's reason.
    return Guarded(
        nullptr, [&](const zoro_options&) { return zoro::InfoOn(*source, info, source->options); });
}

ZORO_API zoro_status zoro_source_crop(zoro_source* source, const char* destination, int32_t width,
                                      int32_t height, int32_t left, int32_t top,
                                      const zoro_options* options) {
    // The handle is not closed after the call, so it can serve further calls until zoro_close.
    return OnHandle(source, options, [&](zoro_source& s, const zoro_options& o) {
        return zoro::CropOn(s, destination, width, height, left, top, o);
    });
}

ZORO_API zoro_status zoro_source_read_region(zoro_source* source, const zoro_request* request,
                                             int32_t* made_width, int32_t* made_height,
                                             const zoro_options* options) {
    return OnHandle(source, options, [&](zoro_source& s, const zoro_options& o) {
        return zoro::ReadRegionOn(s, request, made_width, made_height, o);
    });
}

ZORO_API zoro_status zoro_source_crop_many(zoro_source* source, const zoro_request* requests,
                                           size_t count, zoro_status* statuses,
                                           const zoro_options* options) {
    return OnHandle(source, options, [&](zoro_source& s, const zoro_options& o) {
        // `statuses` and `count` pass straight to CropManyOn, which is handed the per-request
        // results.
        return zoro::CropManyOn(s, requests, count, statuses, o);
    });
}

ZORO_API zoro_status zoro_source_tile(zoro_source* source, const char* folder,
                                      const zoro_tiling* tiling, int64_t* tiles,
                                      const zoro_options* options) {
    return OnHandle(source, options, [&](zoro_source& s, const zoro_options& o) {
        return zoro::TileOn(s, folder, tiling, tiles, o);
    });
}

ZORO_API zoro_status zoro_source_thumbnail(zoro_source* source, const zoro_request* request,
                                           int32_t* made_width, int32_t* made_height,
                                           const zoro_options* options) {
    return OnHandle(source, options, [&](zoro_source& s, const zoro_options& o) {
        return zoro::ThumbnailOn(s, request, made_width, made_height, o);
    });
}

ZORO_API zoro_status zoro_source_pyramid(zoro_source* source, const char* out,
                                         const zoro_pyramid_options* pyramid, int64_t* tiles,
                                         const zoro_options* options) {
    return OnHandle(source, options, [&](zoro_source& s, const zoro_options& o) {
        return zoro::PyramidOn(s, out, pyramid, tiles, o);
    });
}

ZORO_API zoro_status zoro_pyramid(const char* source, const char* out,
                                  const zoro_pyramid_options* pyramid, int64_t* tiles,
                                  const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return OnPath(source, o,
                      [&](zoro_source& s) { return zoro::PyramidOn(s, out, pyramid, tiles, o); });
    });
}

ZORO_API zoro_status zoro_thumbnail_size(int32_t width, int32_t height, int32_t max_width,
                                         int32_t max_height, int32_t* thumb_width,
                                         int32_t* thumb_height) {
    // A value below 1 or a null out-pointer is refused before FitInside runs; nothing here is
    // guarded, and no words are written.
    if (width < 1 || height < 1 || max_width < 1 || max_height < 1 || thumb_width == nullptr ||
        thumb_height == nullptr) {
        return ZORO_INVALID_ARGUMENT;
    }
    zoro::FitInside(width, height, max_width, max_height, *thumb_width, *thumb_height);
    return ZORO_OK;
}

ZORO_API zoro_status zoro_thumbnail(const char* source, const zoro_request* request,
                                    int32_t* made_width, int32_t* made_height,
                                    const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return OnPath(source, o, [&](zoro_source& s) {
            return zoro::ThumbnailOn(s, request, made_width, made_height, o);
        });
    });
}

ZORO_API zoro_status zoro_info_of(const char* path, zoro_info* info, const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        // Unlike OnPath, this always uses the full reading whatever the options ask, and does not
        // mark the source as used once.
        zoro_source source(path, zoro::Reading::kFull);
        return zoro::InfoOn(source, info, o);
    });
}

ZORO_API zoro_status zoro_crop(const char* source, const char* destination, int32_t width,
                               int32_t height, int32_t left, int32_t top,
                               const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return OnPath(source, o, [&](zoro_source& s) {
            return zoro::CropOn(s, destination, width, height, left, top, o);
        });
    });
}

ZORO_API zoro_status zoro_read_region(const char* source, int32_t width, int32_t height,
                                      int32_t left, int32_t top, zoro_layout layout,
                                      zoro_edges edges, uint8_t* pixels, ptrdiff_t stride,
                                      int32_t* made_width, int32_t* made_height,
                                      const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        // The enums go through as ints so that the narrow and wide calls share ReadRegionPath.
        return zoro::ReadRegionPath(source, width, height, left, top, zoro::EnumValue(layout),
                                    zoro::EnumValue(edges), pixels, stride, made_width, made_height,
                                    o);
    });
}

ZORO_API zoro_status zoro_crop_many(const char* source, const zoro_request* requests, size_t count,
                                    zoro_status* statuses, const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return OnPath(source, o, [&](zoro_source& s) {
            return zoro::CropManyOn(s, requests, count, statuses, o);
        });
    });
}

ZORO_API zoro_status zoro_tile(const char* source, const char* folder, int32_t tile_width,
                               int32_t tile_height, int32_t overlap, int pad, const char* pattern,
                               int64_t* tiles, const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return zoro::TilePath(source, folder, tile_width, tile_height, overlap, pad, pattern, tiles,
                              o);
    });
}

ZORO_API zoro_status zoro_info_of_w(const char16_t* path, zoro_info* info,
                                    const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        // Only the narrowing is extra; the rest matches zoro_info_of, including the full reading.
        return zoro::WithNarrow(o, {{"path", path}},
                                [&](const char* narrow, const char*, const char*) {
                                    zoro_source source(narrow, zoro::Reading::kFull);
                                    return zoro::InfoOn(source, info, o);
                                });
    });
}

ZORO_API zoro_status zoro_crop_w(const char16_t* source, const char16_t* destination, int32_t width,
                                 int32_t height, int32_t left, int32_t top,
                                 const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        // Either path may fail to narrow; the destination is narrowed only after the source has
        // passed.
        return zoro::WithNarrow(o, {{"source", source}, {"destination", destination}},
                                [&](const char* from, const char* to, const char*) {
                                    return OnPath(from, o, [&](zoro_source& s) {
                                        return zoro::CropOn(s, to, width, height, left, top, o);
                                    });
                                });
    });
}

ZORO_API zoro_status zoro_read_region_w(const char16_t* source, int32_t width, int32_t height,
                                        int32_t left, int32_t top, zoro_layout layout,
                                        zoro_edges edges, uint8_t* pixels, ptrdiff_t stride,
                                        int32_t* made_width, int32_t* made_height,
                                        const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return zoro::WithNarrow(
            o, {{"source", source}}, [&](const char* from, const char*, const char*) {
                return zoro::ReadRegionPath(from, width, height, left, top, zoro::EnumValue(layout),
                                            zoro::EnumValue(edges), pixels, stride, made_width,
                                            made_height, o);
            });
    });
}

ZORO_API zoro_status zoro_crop_many_w(const char16_t* source, const zoro_request* requests,
                                      size_t count, zoro_status* statuses,
                                      const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return zoro::WithNarrow(o, {{"source", source}},
                                [&](const char* from, const char*, const char*) {
                                    return OnPath(from, o, [&](zoro_source& s) {
                                        return zoro::CropManyOn(s, requests, count, statuses, o);
                                    });
                                });
    });
}

ZORO_API zoro_status zoro_tile_w(const char16_t* source, const char16_t* folder, int32_t tile_width,
                                 int32_t tile_height, int32_t overlap, int pad,
                                 const char16_t* pattern, int64_t* tiles,
                                 const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        // The pattern is narrowed like a path, since it reaches TilePath as a narrow string; a
        // null pattern stays null.
        return zoro::WithNarrow(o, {{"source", source}, {"folder", folder}, {"pattern", pattern}},
                                [&](const char* from, const char* to, const char* names) {
                                    return zoro::TilePath(from, to, tile_width, tile_height,
                                                          overlap, pad, names, tiles, o);
                                });
    });
}

ZORO_API zoro_status zoro_thumbnail_w(const char16_t* source, const zoro_request* request,
                                      int32_t* made_width, int32_t* made_height,
                                      const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        return zoro::WithNarrow(
            o, {{"source", source}}, [&](const char* from, const char*, const char*) {
                return OnPath(from, o, [&](zoro_source& s) {
                    return zoro::ThumbnailOn(s, request, made_width, made_height, o);
                });
            });
    });
}

ZORO_API zoro_status zoro_pyramid_w(const char16_t* source, const char16_t* out,
                                    const zoro_pyramid_options* pyramid, int64_t* tiles,
                                    const zoro_options* options) {
    return Guarded(options, [&](const zoro_options& o) {
        // On Windows, `out` is refused with its own name in the words if it is not well-formed
        // UTF-16, before the source is opened.
        return zoro::WithNarrow(o, {{"source", source}, {"out", out}},
                                [&](const char* from, const char* to, const char*) {
                                    return OnPath(from, o, [&](zoro_source& s) {
                                        return zoro::PyramidOn(s, to, pyramid, tiles, o);
                                    });
                                });
    });
}

}  // extern "C"
