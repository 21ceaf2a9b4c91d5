#include "tools/source_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bmp/header_checks.h"
#include "bmp/header_probes.h"
#include "bmp/stored_rows.h"
#include "image/bitmap_image.h"
#include "tools/command_line.h"
#include "tools/core_header.h"

namespace zoro {

namespace {

constexpr std::int64_t kMagicBytes = 2;
constexpr std::int64_t kSizeFieldEnd = kFileHeaderBytes + 4;

std::string TooShort(const std::string& path, std::int64_t bytes) {
    return Quoted(path) + " is too short for a BMP file (" + std::to_string(bytes) + " bytes)";
}

// Why `path` cannot be read as a regular file; empty when it can, with its length.
std::string ReasonNotRegular(const std::string& path, std::int64_t& bytes) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || ::access(path.c_str(), R_OK) != 0) {
        return "cannot read " + Quoted(path) + ": " + std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return Quoted(path) + " is a folder";
    }
    if (!S_ISREG(info.st_mode)) {
        return Quoted(path) + " is not a regular file";
    }
    bytes = info.st_size;
    return {};
}

}  // namespace

SourceHeaders ReadSourceHeaders(const std::string& path) {
    SourceHeaders source;
    source.problem = ReasonNotRegular(path, source.bytes);
    if (!source.problem.empty()) {
        return source;
    }
    if (source.bytes < kMagicBytes) {
        source.problem = TooShort(path, source.bytes);
        return source;
    }
    // One open for both headers.
    const OwnedStream stream = Open(path.c_str(), "rb");
    if (stream == nullptr) {
        source.problem = "cannot read " + Quoted(path) + ": " + std::strerror(errno);
        return source;
    }
    source.file = ReadFileHeaderFrom(stream.get());
    if (source.file.bfType != kBmpMagic) {
        source.problem = Quoted(path) + " is not a BMP file (it does not begin with \"BM\")";
        return source;
    }
    source.info = ReadInfoHeaderFrom(stream.get());
    const bool core = source.bytes >= kSizeFieldEnd && IsCoreHeader(source.info);
    const std::int64_t needed = kFileHeaderBytes + (core ? kCoreHeaderBytes : kInfoHeaderBytes);
    if (source.bytes < needed) {
        source.problem = TooShort(path, source.bytes);
    }
    return source;
}

std::string ReasonNotRead(const SourceHeaders& source) {
    if (IsCoreHeader(source.info)) {
        return "OS/2 1.x bitmaps (12-byte info header) are not supported";
    }
    return DescribeHeaderProblem(FindHeaderProblem(source.info), source.info).text;
}

std::string ReasonSourceRefused(const std::string& path, const SourceHeaders& source) {
    if (!source.problem.empty()) {
        return source.problem;
    }
    const std::string reason = ReasonNotRead(source);
    return reason.empty() ? reason : Quoted(path) + ": " + reason;
}

std::string ReasonNotLoaded(const std::string& path, const SourceHeaders& source) {
    const std::string refused = ReasonSourceRefused(path, source);
    const std::int64_t pixels = std::int64_t{source.info.biWidth} * source.info.biHeight;
    if (!refused.empty() || pixels <= kMaxPixelCount) {
        return refused;
    }
    return Quoted(path) + ": " + std::to_string(source.info.biWidth) + " x " +
           std::to_string(source.info.biHeight) + " pixels are more than the " +
           std::to_string(kMaxPixelCount) + " pixels an image may hold";
}

std::string ShortSourceNote(const std::string& path, const SourceHeaders& source) {
    const StoredRows stored = StoredRowsOf(source.file, source.info);
    const std::int32_t held = RowsHeld(stored, source.bytes);
    if (held >= stored.rows) {
        return {};
    }
    // At 16 bits every pixel is decoded from the last word read, even past the end.
    const std::string rest = source.info.biBitCount == 16
                                 ? "the pixels after its end repeat the last one it holds "
                                   "(black if it holds none)"
                                 : "the other rows are white";
    return Quoted(path) + " ends before its pixel data does: it holds " + std::to_string(held) +
           " of " + std::to_string(stored.rows) + " rows in full; " + rest;
}

}  // namespace zoro
