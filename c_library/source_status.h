// What the C library finds out about a source before it serves any request: whether it is
// there, is a BMP file the reading takes, and holds every byte of its pixel data; in the
// library's statuses, with the reason in words.
#pragma once

#include <string>

#include "bmp/file_preamble.h"
#include "c_library/zoro.h"

namespace zoro {

struct SourceStatus {
    // ZORO_OK, ZORO_CUT_SHORT (an uncompressed file shorter than its rows) or why it cannot
    // be read.
    zoro_status status = ZORO_OK;
    std::string reason;  // empty for ZORO_OK
    Preamble preamble;   // as the reading read it
};

// Examines `path` by the rules of `reading`.
SourceStatus ExamineSource(const char* path, Reading reading);

// A path as reasons show it, between single quotes.
std::string Quoted(const char* path);

// The system's words for error `number` (errno; on Windows GetLastError).
std::string SystemReason(int number);

}  // namespace zoro
