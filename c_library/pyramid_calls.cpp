// The pyramid on a handle: its options checked, the encoder of its format, and the outcome
// as a status and words.
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "c_library/source_handle.h"
#include "platform/system_reason.h"
#include "pyramids/pyramid.h"
#include "pyramids/pyramid_viewer.h"
#include "pyramids/tile_codecs.h"

namespace zoro {

namespace {

// zoro_pyramid_options before `viewer`, as callers compiled then give it.
struct PyramidOptionsWithoutViewer {
    std::size_t struct_size;
    zoro_pyramid_layout layout;
    std::int32_t tile_size, overlap;
    const char* format;
    std::int32_t quality;
    std::uint8_t background[3];
    int alpha;
};

// The caller's options, or the defaults for none, with the fields its size leaves out null;
// false for a size this library does not know.
bool Known(const zoro_pyramid_options* pyramid, zoro_pyramid_options& given) {
    given = zoro_pyramid_options ZORO_PYRAMID_OPTIONS_INIT;
    if (pyramid == nullptr) {
        return true;
    }
    const bool current = pyramid->struct_size == sizeof(zoro_pyramid_options);
    if (!current && pyramid->struct_size != sizeof(PyramidOptionsWithoutViewer)) {
        return false;
    }
    std::memcpy(&given, pyramid,
                current ? sizeof(zoro_pyramid_options) : offsetof(zoro_pyramid_options, viewer));
    return true;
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
    const std::string missing = MissingViewerFile(viewer);
    return missing.empty() ? missing
                           : "the viewer's folder " + Quoted(viewer) + " lacks " + Quoted(missing);
}

// The library's options from the caller's, or the refusal's words.
std::string OptionsOf(const zoro_pyramid_options& given, PyramidOptions& options) {
    const bool google = given.layout == ZORO_PYRAMID_GOOGLE;
    if (given.layout != ZORO_PYRAMID_DZ && !google) {
        return "the layout is neither ZORO_PYRAMID_DZ nor ZORO_PYRAMID_GOOGLE";
    }
    options.layout = google ? PyramidLayout::kGoogle : PyramidLayout::kDeepZoom;
    options.tileSize = given.tile_size != 0 ? given.tile_size : google ? 256 : 254;
    options.overlap = google ? 0 : given.overlap;
    options.background = Pixel{given.background[2], given.background[1], given.background[0], 255};
    options.alpha = given.alpha != 0;
    if (options.tileSize < 1 || options.overlap < 0 || options.overlap >= options.tileSize) {
        return "tiles must be 1 x 1 or more, and their overlap from 0 to less than their size";
    }
    return {};
}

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
    if (tiles != nullptr) {
        *tiles = 0;
    }
    zoro_pyramid_options given;
    if (out == nullptr || out[0] == '\0' || !Known(pyramid, given)) {
        return Report(source, options, ZORO_INVALID_ARGUMENT,
                      "a path and zoro_pyramid_options of a size this library knows are needed");
    }
    PyramidOptions made;
    std::string reason = OptionsOf(given, made);
    if (reason.empty()) {
        reason = ViewerRefusal(given.viewer, made);
    }
    const std::string format = given.format != nullptr ? given.format : DefaultTileFormat();
    const std::int32_t quality = given.quality != 0 ? given.quality : 75;
    const std::unique_ptr<const TileEncoder> encoder = TileEncoderNamed(format, quality);
    if (!reason.empty() || encoder == nullptr) {
        const bool missing = reason.empty() && (format == "png" || format == "jpeg") &&
                             quality >= 1 && quality <= 100;
        return Report(source, options, missing ? ZORO_UNSUPPORTED : ZORO_INVALID_ARGUMENT,
                      !reason.empty() ? reason
                      : missing       ? MissingTileFormat(format)
                                : "the format must be bmp, png or jpeg, and JPEG's quality from "
                                  "1 to 100");
    }
    std::string sourceReason;
    const zoro_status status = StatusOfSource(source, options, sourceReason);
    if (status < ZORO_OK) {
        return Report(source, options, status, sourceReason);
    }
    if (options.progress != nullptr) {
        made.progress = {ForwardProgress, const_cast<zoro_options*>(&options)};
    }
    const PyramidOutcome outcome =
        given.viewer != nullptr
            ? MakePyramidWithPage(source.source, out, made, *encoder, given.viewer,
                                  std::filesystem::u8path(source.path).filename().u8string())
            : MakePyramid(source.source, out, made, *encoder);
    if (tiles != nullptr) {
        *tiles = outcome.tiles;
    }
    const zoro_status result = StatusOf(outcome, source, reason);
    // Done from a source cut short: its warning.
    return result == ZORO_OK ? Report(source, options, status, sourceReason)
                             : Report(source, options, result, reason);
}

}  // namespace zoro
