#include "c_library/source_status.h"

#include <cerrno>
#include <cstring>

#include "bmp/header_checks.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zoro {

namespace {

bool NoSuchFile(int number) {
#if defined(_WIN32)
    return number == ERROR_FILE_NOT_FOUND || number == ERROR_PATH_NOT_FOUND;
#else
    return number == ENOENT || number == ENOTDIR;
#endif
}

// The header's rule, in the words the reader's checks give it.
std::string Refusal(const Preamble& preamble, Reading reading) {
    const InfoHeader& info = preamble.header.info;
    if (reading == Reading::kContract && info.biSize == kCoreHeaderBytes) {
        return "OS/2 1.x bitmaps (12-byte info header) are not read by the contract's reading";
    }
    return DescribeHeaderProblem(preamble.problem, info, reading).text;
}

// Whether an uncompressed file ends before its last stored row does. Where a run-length
// stream ends shows only when it is decoded.
bool CutShort(Stream* stream, const Preamble& preamble, std::string& reason) {
    const BitmapFormat& format = preamble.format;
    if (!CanSeek(stream) || format.runLengths) {
        return false;
    }
    const std::uint64_t length = LengthOf(stream);
    const std::uint64_t needed =
        static_cast<std::uint64_t>(format.RowBytes()) * static_cast<std::uint64_t>(format.height);
    const auto start = static_cast<std::uint64_t>(preamble.pixelStart);
    if (start + needed <= length) {
        return false;
    }
    reason =
        " ends before its pixel data does: " + std::to_string(length > start ? length - start : 0) +
        " of " + std::to_string(needed) + " bytes";
    return true;
}

}  // namespace

std::string Quoted(const char* path) {
    return std::string("'") + path + "'";
}

std::string SystemReason(int number) {
#if defined(_WIN32)
    // The system's words come in UTF-16 and go out in UTF-8, as every reason does.
    wchar_t wide[256] = {};
    const DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, static_cast<DWORD>(number), 0, wide, 256, nullptr);
    char text[1024] = {};
    const int length = units == 0 ? 0
                                  : WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(units),
                                                        text, sizeof text, nullptr, nullptr);
    std::string reason(text, static_cast<std::size_t>(length > 0 ? length : 0));
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason.empty() ? "system error " + std::to_string(number) : reason;
#else
    char text[256] = {};
    // The GNU form returns its text, which may not be the buffer; the POSIX form fills it.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return strerror_r(number, text, sizeof text);
#else
    return strerror_r(number, text, sizeof text) == 0 ? text
                                                      : "system error " + std::to_string(number);
#endif
#endif
}

SourceStatus ExamineSource(const char* path, Reading reading) {
    SourceStatus source;
    if (path == nullptr || path[0] == '\0') {
        source.status = ZORO_INVALID_ARGUMENT;
        source.reason = "no source path";
        return source;
    }
    WriteError error;
    const OwnedStream stream = Open(path, "rb", &error);
    if (stream == nullptr) {
        source.status = NoSuchFile(error.number) ? ZORO_NO_SUCH_FILE : ZORO_CANNOT_READ;
        source.reason = "cannot read " + Quoted(path) + ": " + SystemReason(error.number);
        return source;
    }
    source.preamble = ReadPreamble(stream.get(), reading);
    const Preamble& preamble = source.preamble;
    // The contract's reading takes a 12-byte header for the first 40 bytes of a larger one,
    // whatever they hold: refused here, as the header says what it is.
    const bool core =
        reading == Reading::kContract && preamble.header.info.biSize == kCoreHeaderBytes;
    if (preamble.outcome == PreambleOutcome::kNotBitmap) {
        source.status = ZORO_NOT_BMP;
        source.reason = Quoted(path) + " is not a BMP file (it does not begin with \"BM\")";
    } else if (core || (preamble.outcome == PreambleOutcome::kRejected &&
                        preamble.problem != HeaderProblem::kNone)) {
        source.status = ZORO_UNSUPPORTED;
        source.reason = Quoted(path) + ": " + Refusal(preamble, reading);
    } else if (preamble.outcome == PreambleOutcome::kRejected) {
        source.status = ZORO_SOURCE_CUT;
        source.reason = Quoted(path) + " ends inside its headers";
    } else if (CutShort(stream.get(), preamble, source.reason)) {
        source.status = ZORO_CUT_SHORT;
        source.reason = Quoted(path) + source.reason;
    }
    return source;
}

}  // namespace zoro
