#include "tools/destination_checks.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "bmp/header_probes.h"
#include "bmp/row_layouts.h"
#include "tools/command_line.h"

namespace zoro {

namespace {

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string SystemReason(int error) {
    return std::strerror(error);
}

// A device or FIFO is written where it stands; a write of no bytes finds most refusals
// (a full device among them) without sending anything.
std::string WhyDeviceRefuses(const std::string& path) {
    const int handle = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) {
        return SystemReason(errno);
    }
    const bool refused = ::write(handle, "", 0) < 0;
    const int error = errno;
    ::close(handle);
    return refused ? SystemReason(error) : std::string();
}

// A file is written beside the destination and renamed over it: try creating one there,
// then look at the name and the room left.
std::string WhyFolderRefuses(const std::filesystem::path& target, std::int64_t bytes) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string probe =
        (folder / (".bmptool-" + std::to_string(::getpid()) + ".probe")).string();
    const int handle = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (handle < 0) {
        return SystemReason(errno);
    }
    ::close(handle);
    ::unlink(probe.c_str());
    const long longestName = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longestName > 0 &&
        target.filename().string().size() > static_cast<std::size_t>(longestName)) {
        return SystemReason(ENAMETOOLONG);
    }
    struct statvfs room;
    if (::statvfs(folder.c_str(), &room) == 0 &&
        static_cast<long double>(room.f_bavail) * room.f_frsize < static_cast<long double>(bytes)) {
        return SystemReason(ENOSPC);
    }
    return {};
}

}  // namespace

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat info;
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
    if (!after.exists) {
        return false;
    }
    // A regular file is replaced by a new one; anything else is written where it is.
    return !before.exists || after.device != before.device || after.inode != before.inode ||
           !SameTime(after.modified, before.modified) || !SameTime(after.changed, before.changed);
}

std::string ReasonNotWritten(const std::string& path, std::int64_t bytes) {
    if (path.empty()) {
        return "the destination path is empty";
    }
    std::string reason;
    struct stat info;
    const bool exists = ::stat(path.c_str(), &info) == 0;
    const int error = errno;
    if (exists && S_ISDIR(info.st_mode)) {
        reason = "it is a folder";
    } else if (exists && !S_ISREG(info.st_mode)) {
        reason = WhyDeviceRefuses(path);
    } else if (exists || error == ENOENT) {
        // A symbolic link is followed: the file it names is the one replaced.
        std::error_code failed;
        const std::filesystem::path target = std::filesystem::weakly_canonical(path, failed);
        reason = WhyFolderRefuses(failed ? std::filesystem::path(path) : target, bytes);
    } else {
        reason = SystemReason(error);
    }
    return "cannot write " + Quoted(path) + (reason.empty() ? std::string() : ": " + reason);
}

std::string ReasonWrongOutput(const std::string& path, std::int32_t width, std::int32_t height,
                              std::int32_t depth) {
    if (!StampOf(path).regular) {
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
    return kFileHeaderBytes + kInfoHeaderBytes + StoredRowBytes(width, depth) * height;
}

}  // namespace zoro
