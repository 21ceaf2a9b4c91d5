/*
 * Gives each zoro_status a fixed UTF-8 text, returned as a string literal that the caller does not
 * free; every enumerator has its own case.
 */
#include "c_library/zoro.h"

extern "C" ZORO_API const char* zoro_status_text(zoro_status status) {
    switch (status) {
        // The one warning: its text adds that the work was still done, unlike ZORO_SOURCE_CUT's
        // failure.
        case ZORO_CUT_SHORT:
            return "the source is cut short; the missing pixels follow the reading's rules";
        case ZORO_OK:
            return "done";
        case ZORO_INVALID_ARGUMENT:
            return "invalid argument";
        case ZORO_NO_SUCH_FILE:
            return "no such file";
        case ZORO_CANNOT_READ:
            return "cannot read the source";
        case ZORO_NOT_BMP:
            return "not a BMP file";
        case ZORO_UNSUPPORTED:
            return "a BMP variant the reading does not take";
        case ZORO_SOURCE_CUT:
            return "the source is cut short";
        case ZORO_OVER_LIMIT:
            return "beyond the output limit";
        case ZORO_CANNOT_WRITE:
            return "cannot write the destination";
        case ZORO_CANCELLED:
            return "cancelled";
        case ZORO_OUTSIDE:
            return "nothing of the rectangle is inside the picture";
        case ZORO_NO_MEMORY:
            return "out of memory";
    }
    // A C caller can pass any int as the enum; such values end here, so the result is never null.
    return "unknown status";
}
