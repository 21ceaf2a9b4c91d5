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
        return source;
    }
    const OwnedStream again = Open(path.c_str(), "rb");
    source.full = ReadPreamble(again.get(), Reading::kFull);
    return source;
}

std::string ReasonNotRead(const SourceHeaders& source, Reading reading) {
    if (reading == Reading::kFull) {
        const Preamble& full = source.full;
        if (full.outcome == PreambleOutcome::kAccepted) {
            return {};
        }
        if (full.problem == HeaderProblem::kNone) {
            return "the file ends inside its info header";
        }
        return DescribeHeaderProblem(full.problem, full.header.info, reading).text;
    }
    if (IsCoreHeader(source.info)) {
        return "OS/2 1.x bitmaps (12-byte info header) are not supported";
    }
    return DescribeHeaderProblem(FindHeaderProblem(source.info), source.info).text;
}

std::string ReasonSourceRefused(const std::string& path, const SourceHeaders& source,
                                Reading reading) {
    if (!source.problem.empty()) {
        return source.problem;
    }
    const std::string reason = ReasonNotRead(source, reading);
    return reason.empty() ? reason : Quoted(path) + ": " + reason;
}

std::string ReasonNotLoaded(const std::string& path, const SourceHeaders& source, Reading reading) {
    const std::string refused = ReasonSourceRefused(path, source, reading);
    const bool full = reading == Reading::kFull;
    const std::int64_t width = full ? source.full.format.width : source.info.biWidth;
    const std::int64_t height = full ? source.full.format.height : source.info.biHeight;
    if (!refused.empty() || width * height <= kMaxPixelCount) {
        return refused;
    }
    return Quoted(path) + ": " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels are more than the " + std::to_string(kMaxPixelCount) +
           " pixels an image may hold";
}

std::string ReadingsDifferNote(const SourceHeaders& source) {
    const BitmapFormat& format = source.full.format;
    if (!ReasonNotRead(source, Reading::kContract).empty() ||
        !ReasonNotRead(source, Reading::kFull).empty()) {
        return {};
    }
    if (format.depth == 16) {
        return "the two readings give other colours: the contract's multiplies each 16-bit "
               "channel by 8, the full reading scales it to 0 to 255";
    }
    const std::int32_t entries = ExtentOf(source.file, source.info).tableEntries;
    if (IsIndexedDepth(format.depth) && entries < format.TableEntries()) {
        return "the colour table holds " + std::to_string(entries) + " of " +
               std::to_string(format.TableEntries()) +
               " entries: past them the contract's reading gives white, the full reading "
               "grey (i, i, i) for index i";
    }
    return {};
}

std::string ShortSourceNote(const std::string& path, const SourceHeaders& source, Reading reading) {
    const BitmapFormat& format = source.full.format;
    StoredRows stored = StoredRowsOf(source.file, source.info);
    // At 16 bits the contract's reading decodes every pixel from the last word read.
    std::string rest = source.info.biBitCount == 16 ? "the pixels after its end repeat the last "
                                                      "one it holds (black if it holds none)"
                                                    : "the other rows are white";
    if (reading == Reading::kFull) {
        if (source.full.outcome != PreambleOutcome::kAccepted || format.runLengths) {
            return {};
        }
        stored = {FullExtentOf(source.file, source.full.header).PixelStart(), format.RowBytes(),
                  format.RowBytes(), format.height};
        rest = "the other rows are white";
    }
    const std::int32_t held = RowsHeld(stored, source.bytes);
    if (held >= stored.rows) {
        return {};
    }
    return Quoted(path) + " ends before its pixel data does: it holds " + std::to_string(held) +
           " of " + std::to_string(stored.rows) + " rows in full; " + rest;
}

}  // namespace zoro
