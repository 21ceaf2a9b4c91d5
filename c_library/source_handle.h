// The C library's handle and the calls every public call runs through: a path call opens a
// handle on the stack, makes the handle's call and closes it.
#pragma once

#include <string>

#include "bmp/source_judgement.h"
#include "c_library/zoro.h"

struct zoro_source {
    zoro_source(const char* name, zoro::Reading by) noexcept : source(name, by), reading(by) {
        path = name != nullptr ? name : "";
    }

    zoro::JudgedSource source;
    zoro::Reading reading;
    std::string path;
    zoro_options options{};  // as zoro_open was given them, for calls given none
    std::string reason;      // of the last call
    // Path calls let go of the source once its rows are read, so that a destination that
    // is the source replaces it after the last byte is read.
    bool once = false;
};

namespace zoro {

// Options of a known size, or the defaults for none; false for a size this library does not
// know.
bool OptionsKnown(const zoro_options* options) noexcept;
const zoro_options& OptionsOr(const zoro_options* options, const zoro_options& fallback) noexcept;

// The options' progress callback as the library's: true goes on.
bool ForwardProgress(void* options, std::int64_t done, std::int64_t total);

// Sets the handle's reason and copies it into the options' buffer, cut to fit.
zoro_status Report(zoro_source& source, const zoro_options& options, zoro_status status,
                   const std::string& reason);

// The status of a judgement by the handle's reading, with its reason; a source cut short
// fails when the options ask it to.
zoro_status StatusOfSource(const zoro_source& source, const zoro_options& options,
                           std::string& reason);

zoro_status InfoOn(zoro_source& source, zoro_info* info, const zoro_options& options);
zoro_status CropOn(zoro_source& source, const char* destination, std::int32_t width,
                   std::int32_t height, std::int32_t left, std::int32_t top,
                   const zoro_options& options);
zoro_status ReadRegionOn(zoro_source& source, const zoro_request* request, std::int32_t* madeWidth,
                         std::int32_t* madeHeight, const zoro_options& options);
zoro_status CropManyOn(zoro_source& source, const zoro_request* requests, std::size_t count,
                       zoro_status* statuses, const zoro_options& options);
zoro_status ThumbnailOn(zoro_source& source, const zoro_request* request, std::int32_t* madeWidth,
                        std::int32_t* madeHeight, const zoro_options& options);
zoro_status PyramidOn(zoro_source& source, const char* out, const zoro_pyramid_options* pyramid,
                      std::int64_t* tiles, const zoro_options& options);
zoro_status TileOn(zoro_source& source, const char* folder, const zoro_tiling* tiling,
                   std::int64_t* tiles, const zoro_options& options);

}  // namespace zoro
