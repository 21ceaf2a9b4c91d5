/*
 * Checks a destination around a write. A stamp of the file's device, inode and times taken before
 * the write is compared with one taken after it, and a regular file is read again to confirm that
 * its BMP headers match the intended size and depth. Failures are worded as messages for the user,
 * and "-" is turned into standard output.
 */
#include "tools/destination_checks.h"

#include <cerrno>
#include <cstring>

#include "bmp/header_probes.h"
#include "bmp/row_layouts.h"
#include "tools/command_line.h"

namespace zoro {

namespace {

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat info;
    // When stat fails, for example on a missing path, the stamp stays all false and zero, so
    // WrittenSince treats the file as absent beforehand.
    if (::stat(path.c_str(), &info) == 0) {
        stamp.exists = true;
        stamp.regular = S_ISREG(info.st_mode);
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.modified = info.st_mtim;
        stamp.changed = info.st_ctim;
    }
    return stamp;
}

bool WrittenSince(const FileStamp& before, const std::string& path) {
    const FileStamp after = StampOf(path);
    // If no file exists after the write, nothing counts as written, whatever the earlier stamp
    // held.
    if (!after.exists) {
        return false;
    }
    // A regular file is replaced by a new one; anything else is written where it is.
    return !before.exists || after.device != before.device || after.inode != before.inode ||
           !SameTime(after.modified, before.modified) || !SameTime(after.changed, before.changed);
}

std::string ReasonNotWritten(const std::string& path, const WriteError& error) {
    if (path.empty()) {
        return "the destination path is empty";
    }
    // An error number of zero or below gives no reason text, so the message ends after the quoted
    // path with no colon part.
    const std::string reason = error.number == EISDIR ? "it is a folder"
                               : error.number > 0     ? std::strerror(error.number)
                                                      : "";
    return "cannot write " + Quoted(path) + (reason.empty() ? std::string() : ": " + reason);
}

std::string DestinationPath(const std::string& argument) {
    if (argument != "-") {
        return argument;
    }
    // Standard output is named by a path so that the file calls open it like any other
    // destination.
    TakeStandardOutput();
    return "/dev/stdout";
}

std::string ReasonWrongOutput(const std::string& path, std::int32_t width, std::int32_t height,
                              std::int32_t depth) {
    // A name of an open descriptor, read again, would start where the file does, not where
    // the write did (after what a shell appended to).
    const bool descriptor = path.rfind("/dev/std", 0) == 0 || path.rfind("/dev/fd/", 0) == 0 ||
                            path.rfind("/proc/self/fd/", 0) == 0;
    // Files that are not regular, including missing paths, pass without their headers being read.
    if (descriptor || !StampOf(path).regular) {
        return {};
    }
    const InfoHeader info = ReadInfoHeader(path.c_str());
    if (ReadFileHeader(path.c_str()).bfType != kBmpMagic || info.biWidth != width ||
        info.biHeight != height || info.biBitCount != depth) {
        return Quoted(path) + " was written but does not hold the " + std::to_string(width) +
               " x " + std::to_string(height) + " image";
    }
    return {};
}

std::int64_t LeastFileBytes(std::int32_t width, std::int32_t height, std::int32_t depth) {
    // No palette and no gap before the pixels are counted, so a real file may be longer than this.
    return kFileHeaderBytes + kInfoHeaderBytes + StoredRowBytes(width, depth) * height;
}

}  // namespace zoro
