// The file calls of POSIX systems.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/system_files.h"

namespace zoro {
namespace os {

int LastSystemError() {
    return errno;
}

Handle OpenForReading(const char* path) {
    Handle handle = -1;
    do {
        handle = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        return kNoHandle;
    }
    struct stat info;
    const bool known = ::fstat(handle, &info) == 0;
    if (!known || S_ISDIR(info.st_mode)) {
        const int number = known ? EISDIR : errno;
        ::close(handle);
        errno = number;  // why it was refused, for the caller to report
        return kNoHandle;
    }
    return handle;
}

long long ReadSome(Handle handle, void* buffer, std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(SSIZE_MAX)) {
        bytes = static_cast<std::size_t>(SSIZE_MAX);
    }
    for (;;) {
        ssize_t got = ::read(handle, buffer, bytes);
        if (got >= 0 || errno != EINTR) {
            return static_cast<long long>(got);
        }
    }
}

long long WriteSome(Handle handle, const void* buffer, std::size_t bytes) {
    if (StepRefused(FileStep::kWrite)) {
        return -1;
    }
    if (bytes > static_cast<std::size_t>(SSIZE_MAX)) {
        bytes = static_cast<std::size_t>(SSIZE_MAX);
    }
    for (;;) {
        ssize_t put = ::write(handle, buffer, bytes);
        if (put >= 0 || errno != EINTR) {
            return static_cast<long long>(put);
        }
    }
}

bool CloseHandleOf(Handle handle) {
    return ::close(handle) == 0 || errno == EINTR;
}

bool SizeOf(Handle handle, std::uint64_t& size) {
    struct stat info;
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

long long ReadSomeAt(Handle handle, void* buffer, std::size_t bytes, std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return -1;
    }
    if (bytes > static_cast<std::size_t>(SSIZE_MAX)) {
        bytes = static_cast<std::size_t>(SSIZE_MAX);
    }
    for (;;) {
        ssize_t got = ::pread(handle, buffer, bytes, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) {
            return static_cast<long long>(got);
        }
    }
}

bool SeekTo(Handle handle, std::uint64_t position) {
    return position <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
           ::lseek(handle, static_cast<off_t>(position), SEEK_SET) >= 0;
}

namespace {

// The path a symbolic link at `path` points to, relative ones taken from its folder; false
// when `path` is not a link that can be read.
bool NextLink(const std::string& path, std::string& next) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return false;
    }
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), &link[0], link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
        return false;
    }
    link.resize(static_cast<std::size_t>(length));
    if (!link.empty() && link[0] == '/') {
        next = link;
    } else {
        std::size_t slash = path.rfind('/');
        next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
    }
    return true;
}

// The file a destination names: a symbolic link is followed to the file it points to, so
// that replacing the file keeps the link.
std::string ResolveLinks(const char* path) {
    std::string resolved = path;
    for (int depth = 0; depth < 40 && NextLink(resolved, resolved); ++depth) {
    }
    return resolved;
}

// The descriptor of this process that `path` names through /dev/fd or /proc/self/fd (as
// /dev/stdout does), or -1. Such a name stands for what the descriptor has open, which may
// be a pipe that has no path, or a file that a shell opened to append to.
int DescriptorNamed(const char* path) {
    std::string at = path;
    for (int depth = 0; depth < 40; ++depth) {
        for (const char* folder : {"/dev/fd/", "/proc/self/fd/"}) {
            const std::size_t length = std::strlen(folder);
            const bool digits = at.size() > length && at.size() - length < 10 &&
                                at.find_first_not_of("0123456789", length) == std::string::npos;
            if (at.compare(0, length, folder) == 0 && digits) {
                return std::atoi(at.c_str() + length);
            }
        }
        if (!NextLink(at, at)) {
            return -1;
        }
    }
    return -1;
}

// The temporary sits beside the destination and is named after it. A destination name
// too long to take the suffix is shortened first, so that a file that can be created can
// also be written.
std::string TemporaryName(const std::string& destination, const char* suffix) {
    constexpr std::size_t kLongestName = 255;  // NAME_MAX of the common file systems
    const std::size_t slash = destination.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t room = kLongestName - std::strlen(suffix);
    if (destination.size() - nameStart <= room) {
        return destination + suffix;
    }
    return destination.substr(0, nameStart + room) + suffix;
}

Handle OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    Handle handle = -1;
    do {
        handle = ::open(path, flags | O_CLOEXEC, mode);
    } while (handle < 0 && errno == EINTR);
    return handle;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NextTemporaryName(const std::string& destination) {
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u.tmp", static_cast<long>(::getpid()), counter++);
    return TemporaryName(destination, suffix);
}

// A file in the destination's folder that has no name until it is linked, so that a
// process killed while writing it leaves nothing. Linking it needs /proc (AT_EMPTY_PATH
// needs a capability), and some file systems refuse such files; then there is none.
bool CreateUnnamed(WriteTarget& target, mode_t mode) {
#ifdef O_TMPFILE
    if (::access("/proc/self/fd", X_OK) != 0 || StepRefused(FileStep::kOpenUnnamed)) {
        return false;
    }
    // Without O_EXCL, so that it can be linked.
    const Handle handle =
        OpenRetrying(FolderOf(target.destination).c_str(), O_TMPFILE | O_RDWR, mode);
    if (handle >= 0) {
        target.handle = handle;
        target.unnamed = true;
        return true;
    }
#else
    (void)target;
    (void)mode;
#endif
    return false;
}

bool CreateTemporary(WriteTarget& target, mode_t mode) {
    if (CreateUnnamed(target, mode)) {
        return true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (StepRefused(FileStep::kTemporary)) {
            break;
        }
        std::string name = NextTemporaryName(target.destination);
        Handle handle = OpenRetrying(name.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
        if (handle >= 0) {
            target.handle = handle;
            target.temporary = name;
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    Fail(target, FileStep::kTemporary);
    return false;
}

// Gives the temporary the owner, group and mode of the file it is to replace; false when
// the caller may not, as when the file belongs to someone else. The mode is checked
// afterwards because the system may quietly drop a set-group-ID bit.
bool TakeIdentity(Handle temporary, const struct stat& original) {
    struct stat info;
    if (::fstat(temporary, &info) != 0) {
        return false;
    }
    if (info.st_uid != original.st_uid || info.st_gid != original.st_gid) {
        const uid_t owner =
            info.st_uid == original.st_uid ? static_cast<uid_t>(-1) : original.st_uid;
        const gid_t group =
            info.st_gid == original.st_gid ? static_cast<gid_t>(-1) : original.st_gid;
        if (::fchown(temporary, owner, group) != 0) {
            return false;
        }
    }
    return ::fchmod(temporary, original.st_mode & 07777) == 0 && ::fstat(temporary, &info) == 0 &&
           info.st_uid == original.st_uid && info.st_gid == original.st_gid &&
           (info.st_mode & 07777) == (original.st_mode & 07777);
}

// An existing file is written only by whoever could open it for writing, as "wb" would,
// so its permissions are judged by the system itself with the caller's effective identity.
// It is replaced by renaming where the rename keeps everything the file is; otherwise the
// finished temporary is copied over it when the stream is closed.
void OpenToReplace(WriteTarget& target) {
    const Handle existing = StepRefused(FileStep::kOpen)
                                ? kNoHandle
                                : OpenRetrying(target.destination.c_str(), O_WRONLY | O_NOCTTY);
    if (existing < 0) {
        Fail(target, FileStep::kOpen);
        return;
    }
    struct stat info;
    if (::fstat(existing, &info) != 0 || !S_ISREG(info.st_mode)) {
        Fail(target, FileStep::kOpen);
        ::close(existing);
        return;
    }
    if (!CreateTemporary(target, 0600)) {
        ::close(existing);
        return;
    }
    if (info.st_nlink == 1 && TakeIdentity(target.handle, info)) {
        ::close(existing);
        target.replacing = true;
    } else {
        target.existing = existing;
    }
}

// Links the unnamed file open as `handle` to `name`; false with errno EEXIST when the name
// is taken, as linkat cannot replace a name.
bool LinkTo(Handle handle, const std::string& name) {
    if (StepRefused(FileStep::kLink)) {
        return false;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", handle);
    return ::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

WriteTarget OpenForWriting(const char* path, bool probe) {
    WriteTarget target;
    const int descriptor = DescriptorNamed(path);
    if (descriptor >= 0) {
        // Written where the descriptor stands, as the shell's redirection meant.
        target.destination = path;
        target.handle =
            StepRefused(FileStep::kOpen) ? kNoHandle : ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        if (target.handle == kNoHandle) {
            Fail(target, FileStep::kOpen);
        }
        return target;
    }
    target.destination = ResolveLinks(path);
    struct stat info;
    if (::stat(target.destination.c_str(), &info) != 0) {
        // A name that cannot be looked up (too long, under a file) cannot be made either.
        if (errno != ENOENT) {
            Fail(target, FileStep::kOpen);
        } else {
            // 0666 so that the umask gives a new file the usual permissions.
            CreateTemporary(target, 0666);
        }
    } else if (S_ISREG(info.st_mode)) {
        OpenToReplace(target);
    } else if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        Fail(target, FileStep::kOpen);
    } else {
        // A device or a FIFO cannot be replaced; it is written as it stands.
        const int flags = O_WRONLY | O_NOCTTY | (probe ? O_NONBLOCK : 0);
        target.handle = StepRefused(FileStep::kOpen)
                            ? kNoHandle
                            : OpenRetrying(target.destination.c_str(), flags);
        if (target.handle == kNoHandle) {
            Fail(target, FileStep::kOpen);
        }
    }
    return target;
}

bool SyncFile(Handle handle) {
    return !StepRefused(FileStep::kSync) && ::fdatasync(handle) == 0;
}

bool SyncFolderOf(const std::string& path) {
    if (StepRefused(FileStep::kSyncFolder)) {
        return false;
    }
    const Handle folder = OpenRetrying(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder < 0) {
        return false;
    }
    const bool ok = ::fsync(folder) == 0;
    ::close(folder);
    return ok;
}

bool NameUnnamed(WriteTarget& target) {
    // A file that took the name while this one was written was never judged writable by
    // the caller, so it is not replaced: the link fails with EEXIST.
    if (!target.replacing) {
        return LinkTo(target.handle, target.destination);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = NextTemporaryName(target.destination);
        if (LinkTo(target.handle, name)) {
            target.temporary = name;
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return false;
}

void SetNoSpaceError() {
    errno = ENOSPC;
}

bool Reserve(Handle handle, std::uint64_t bytes) {
    if (bytes > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        errno = EFBIG;
        return false;
    }
    const int result = ::posix_fallocate(handle, 0, static_cast<off_t>(bytes));
    errno = result;
    return result == 0;
}

bool NotSupported(int number) {
    return number == EOPNOTSUPP || number == EINVAL || number == ENOSYS;
}

bool CloseLinked(Handle handle, const std::string& path) {
    struct stat linked;
    const bool known = ::fstat(handle, &linked) == 0;
    if (CloseHandleOf(handle)) {
        return true;
    }
    const int error = errno;
    struct stat now;
    if (known && ::lstat(path.c_str(), &now) == 0 && now.st_dev == linked.st_dev &&
        now.st_ino == linked.st_ino) {
        ::unlink(path.c_str());
    }
    errno = error;
    return false;
}

bool Rename(const std::string& from, const std::string& to, bool) {
    return !StepRefused(FileStep::kRename) && ::rename(from.c_str(), to.c_str()) == 0;
}

bool EmptyFile(Handle handle) {
    return ::ftruncate(handle, 0) == 0 && ::lseek(handle, 0, SEEK_SET) == 0;
}

void RemoveFile(const std::string& path) {
    ::unlink(path.c_str());
}

}  // namespace os

std::size_t OpenFileLimit() noexcept {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 1024;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}
}  // namespace zoro

#endif
