// The pyramid on a handle: its options checked, the encoder of its format, and the outcome
// as a status and words.
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "c_library/argument_checks.h"
#include "c_library/source_handle.h"
#include "platform/system_reason.h"
#include "pyramids/pyramid.h"
#include "pyramids/pyramid_viewer.h"
#include "pyramids/tile_codecs.h"

namespace zoro {

namespace {

// zoro_pyramid_options before `viewer`, as callers compiled then give it.
struct PyramidOptionsWithoutViewer {
    // The fields must keep zoro_pyramid_options' order up to viewer, since only this struct's
    // sizeof is used, as the older size that OptionsIn takes.
    std::size_t struct_size;
    zoro_pyramid_layout layout;
    std::int32_t tile_size, overlap;
    const char* format;
    std::int32_t quality;
    std::uint8_t background[3];
    int alpha;
};

// The caller's options in `given`, or the defaults for none, with the fields its size
// leaves out null; or why they are refused.
std::string OptionsIn(const zoro_pyramid_options* pyramid, zoro_pyramid_options& given) {
    // Starting from the defaults means that a null pyramid, or an older struct that stops before
    // viewer, leaves the fields not given at their initial values.
    given = zoro_pyramid_options ZORO_PYRAMID_OPTIONS_INIT;
    if (pyramid == nullptr) {
        return {};
    }
    // Only the current size and the size without viewer are taken. The older one is copied up to
    // viewer's offset, so viewer keeps its default.
    const bool current = pyramid->struct_size == sizeof(zoro_pyramid_options);
    if (!current && pyramid->struct_size != sizeof(PyramidOptionsWithoutViewer)) {
        return StructSizeRefusal(
            "zoro_pyramid_options", pyramid->struct_size,
            {sizeof(zoro_pyramid_options), sizeof(PyramidOptionsWithoutViewer)});
    }
    std::memcpy(&given, pyramid,
                current ? sizeof(zoro_pyramid_options) : offsetof(zoro_pyramid_options, viewer));
    return PyramidRefusal(given);
}

// Why the page cannot be had, in words; empty when it can, or none is asked for.
std::string ViewerRefusal(const char* viewer, const PyramidOptions& options) {
    if (viewer == nullptr) {
        return {};
    }
    if (options.layout != PyramidLayout::kDeepZoom) {
        return "the viewer's page shows DeepZoom pyramids alone (it would stretch Google's "
               "padded edge tiles)";
    }
    // An empty name from MissingViewerFile means the folder holds what the page needs.
    const std::string missing = MissingViewerFile(viewer);
    return missing.empty() ? missing
                           : "the viewer's folder " + Quoted(viewer) + " lacks " + Quoted(missing);
}

// The library's options from the caller's, which PyramidRefusal has taken.
PyramidOptions OptionsOf(const zoro_pyramid_options& given) {
    const bool google = EnumValue(given.layout) == ZORO_PYRAMID_GOOGLE;
    PyramidOptions options;
    options.layout = google ? PyramidLayout::kGoogle : PyramidLayout::kDeepZoom;
    // Tile size 0 gives 256 for Google and 254 for DeepZoom, the same defaults PyramidRefusal's
    // note names.
    options.tileSize = given.tile_size != 0 ? given.tile_size : google ? 256 : 254;
    // Google tiles never overlap, so the caller's overlap is dropped.
    options.overlap = google ? 0 : given.overlap;
    // The caller's three background bytes go into Pixel in reverse order, with 255 as the fourth
    // value.
    options.background = Pixel{given.background[2], given.background[1], given.background[0], 255};
    options.alpha = given.alpha != 0;
    return options;
}

// Maps a pyramid outcome to a C status, writing reason for everything but kDone. kFailed, and any
// value outside the switch, fall through to a write failure that names made.path and the system's
// words for its error number.
zoro_status StatusOf(const PyramidOutcome& made, const zoro_source& source, std::string& reason) {
    switch (made.status) {
        case PyramidStatus::kDone:
            return ZORO_OK;
        case PyramidStatus::kInvalid:
            reason =
                "tiles must be 1 x 1 or more, and their overlap from 0 to less than their size";
            return ZORO_INVALID_ARGUMENT;
        case PyramidStatus::kSourceRefused:
            reason = "cannot read " + Quoted(source.path) + " again from its first row";
            return ZORO_CANNOT_READ;
        case PyramidStatus::kCancelled:
            reason = "cancelled";
            return ZORO_CANCELLED;
        case PyramidStatus::kNoMemory:
            reason = "out of memory";
            return ZORO_NO_MEMORY;
        case PyramidStatus::kFailed:
            break;
    }
    reason = "cannot write " + Quoted(made.path) + ": " + SystemReason(made.error.number);
    return ZORO_CANNOT_WRITE;
}

}  // namespace

zoro_status PyramidOn(zoro_source& source, const char* out, const zoro_pyramid_options* pyramid,
                      std::int64_t* tiles, const zoro_options& options) {
    // tiles is zeroed first, so a refused call leaves 0.
    if (tiles != nullptr) {
        *tiles = 0;
    }
    zoro_pyramid_options given = ZORO_PYRAMID_OPTIONS_INIT;
    std::string reason = PathRefusal("out", out);
    // The checks run in order: out path, then options, then viewer page. Each runs only if the one
    // before it took its argument.
    reason = reason.empty() ? OptionsIn(pyramid, given) : reason;
    PyramidOptions made;
    if (reason.empty()) {
        made = OptionsOf(given);
        reason = ViewerRefusal(given.viewer, made);
    }
    if (!reason.empty()) {
        return Report(source, options, ZORO_INVALID_ARGUMENT, reason);
    }
    const std::string format = given.format != nullptr ? given.format : DefaultTileFormat();
    const std::unique_ptr<const TileEncoder> encoder =
        TileEncoderNamed(format, given.quality != 0 ? given.quality : 75);
    if (encoder == nullptr) {
        return Report(source, options, ZORO_UNSUPPORTED, MissingTileFormat(format));
    }
    std::string sourceReason;
    const zoro_status status = StatusOfSource(source, options, sourceReason);
    // Only a negative status ends the call here. A non-negative warning about the source is kept
    // and reported if the pyramid is done.
    if (status < ZORO_OK) {
        return Report(source, options, status, sourceReason);
    }
    if (options.progress != nullptr) {
        // The engine's progress calls ForwardProgress with the caller's options, which calls the
        // caller's own progress callback with its context.
        made.progress = {ForwardProgress, const_cast<zoro_options*>(&options)};
    }
    // With a viewer, the page is made as well, given the source's file name without its folders.
    const PyramidOutcome outcome =
        given.viewer != nullptr
            ? MakePyramidWithPage(source.source, out, made, *encoder, given.viewer,
                                  std::filesystem::u8path(source.path).filename().u8string())
            : MakePyramid(source.source, out, made, *encoder);
    // tiles takes the outcome's count whether the pyramid is done or not.
    if (tiles != nullptr) {
        *tiles = outcome.tiles;
    }
    const zoro_status result = StatusOf(outcome, source, reason);
    // Done from a source cut short: its warning.
    return result == ZORO_OK ? Report(source, options, status, sourceReason)
                             : Report(source, options, result, reason);
}

}  // namespace zoro
