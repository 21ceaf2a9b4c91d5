#include "export/platform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#endif

namespace zoro {

namespace {

#ifdef _WIN32
using Handle = HANDLE;
const Handle kNoHandle = INVALID_HANDLE_VALUE;
#else
using Handle = int;
constexpr Handle kNoHandle = -1;
#endif

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kDirectReadBytes = 8 * 1024;

// ---- The operating system's file calls, one small function each ----

#ifdef _WIN32

bool IsFolder(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Handle OpenForReading(const char* path) {
    if (IsFolder(path)) {
        return kNoHandle;
    }
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads up to `bytes`; returns the count read, or -1 on an error.
long long ReadSome(Handle handle, void* buffer, std::size_t bytes) {
    DWORD chunk = bytes > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes);
    DWORD got = 0;
    if (!ReadFile(handle, buffer, chunk, &got, nullptr)) {
        return -1;
    }
    return static_cast<long long>(got);
}

long long WriteSome(Handle handle, const void* buffer, std::size_t bytes) {
    DWORD chunk = bytes > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes);
    DWORD put = 0;
    if (!WriteFile(handle, buffer, chunk, &put, nullptr)) {
        return -1;
    }
    return static_cast<long long>(put);
}

bool CloseHandleOf(Handle handle) {
    return CloseHandle(handle) != 0;
}

// The size of a file on disk; false for anything else, which has no size to seek within.
bool SizeOf(Handle handle, std::uint64_t& size) {
    LARGE_INTEGER length;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &length) ||
        length.QuadPart < 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

bool SeekTo(Handle handle, std::uint64_t position) {
    LARGE_INTEGER target;
    target.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(handle, target, nullptr, FILE_BEGIN) != 0;
}

// Where a write stream's bytes go, and how they reach the destination when it is closed.
struct WriteTarget {
    Handle handle = kNoHandle;
    std::string temporary;  // empty when writing in place
    std::string destination;
    // The destination, open for writing, when it has other names that a rename would part
    // from it; it is then overwritten.
    Handle existing = kNoHandle;
};

bool CreateTemporary(WriteTarget& target) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%lu-%u.tmp",
                      static_cast<unsigned long>(GetCurrentProcessId()), counter++);
        std::string name = target.destination + suffix;
        Handle handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != kNoHandle) {
            target.handle = handle;
            target.temporary = name;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    return false;
}

// An existing file is written only by whoever could open it for writing, as "wb" would.
WriteTarget OpenForWriting(const char* path) {
    WriteTarget target;
    if (IsFolder(path)) {
        return target;
    }
    target.destination = path;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        CreateTemporary(target);
        return target;
    }
    // The system refuses to open a read-only file for writing; so does this layer, even
    // where the user's rights would let the open through.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        return target;
    }
    Handle existing =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    if (existing == kNoHandle) {
        return target;
    }
    if (!GetFileInformationByHandle(existing, &info) || !CreateTemporary(target)) {
        CloseHandle(existing);
        target.handle = kNoHandle;
        return target;
    }
    if (info.nNumberOfLinks > 1) {
        target.existing = existing;
    } else {
        CloseHandle(existing);
    }
    return target;
}

bool Rename(const WriteTarget& target) {
    return MoveFileExA(target.temporary.c_str(), target.destination.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

// Empties a file open for writing, to be written again from its start.
bool EmptyFile(Handle handle) {
    return SetFilePointer(handle, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           SetEndOfFile(handle) != 0;
}

void RemoveFile(const std::string& path) {
    DeleteFileA(path.c_str());
}

#else  // POSIX

Handle OpenForReading(const char* path) {
    Handle handle = -1;
    do {
        handle = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        return kNoHandle;
    }
    struct stat info;
    if (::fstat(handle, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(handle);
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

// The size of a regular file; false for anything else, which has no size to seek within.
bool SizeOf(Handle handle, std::uint64_t& size) {
    struct stat info;
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool SeekTo(Handle handle, std::uint64_t position) {
    return position <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
           ::lseek(handle, static_cast<off_t>(position), SEEK_SET) >= 0;
}

// Where a write stream's bytes go, and how they reach the destination when it is closed.
struct WriteTarget {
    Handle handle = kNoHandle;
    std::string temporary;  // empty when writing in place
    std::string destination;
    // The destination, open for writing, when renaming the temporary over it would change
    // what the file is (its owner, group, mode or other names); it is then overwritten.
    Handle existing = kNoHandle;
};

// The file a destination names: a symbolic link is followed to the file it points to, so
// that replacing the file keeps the link.
std::string ResolveLinks(const char* path) {
    std::string resolved = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info;
        if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return resolved;
        }
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        ssize_t length = ::readlink(resolved.c_str(), &link[0], link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
            return resolved;
        }
        link.resize(static_cast<std::size_t>(length));
        if (!link.empty() && link[0] == '/') {
            resolved = link;
        } else {
            std::size_t slash = resolved.rfind('/');
            resolved =
                (slash == std::string::npos ? std::string() : resolved.substr(0, slash + 1)) + link;
        }
    }
    return resolved;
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

bool CreateTemporary(WriteTarget& target, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld-%u.tmp", static_cast<long>(::getpid()),
                      counter++);
        std::string name = TemporaryName(target.destination, suffix);
        Handle handle = OpenRetrying(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
        if (handle >= 0) {
            target.handle = handle;
            target.temporary = name;
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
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
    const Handle existing = OpenRetrying(target.destination.c_str(), O_WRONLY | O_NOCTTY);
    if (existing < 0) {
        return;
    }
    struct stat info;
    if (::fstat(existing, &info) != 0 || !S_ISREG(info.st_mode) || !CreateTemporary(target, 0600)) {
        ::close(existing);
        target.handle = kNoHandle;
        return;
    }
    if (info.st_nlink == 1 && TakeIdentity(target.handle, info)) {
        ::close(existing);
    } else {
        target.existing = existing;
    }
}

WriteTarget OpenForWriting(const char* path) {
    WriteTarget target;
    target.destination = ResolveLinks(path);
    struct stat info;
    if (::stat(target.destination.c_str(), &info) != 0) {
        // 0666 so that the umask gives a new file the usual permissions.
        CreateTemporary(target, 0666);
    } else if (S_ISREG(info.st_mode)) {
        OpenToReplace(target);
    } else if (!S_ISDIR(info.st_mode)) {
        // A device or a FIFO cannot be replaced; it is written as it stands.
        target.handle = OpenRetrying(target.destination.c_str(), O_WRONLY);
    }
    return target;
}

bool Rename(const WriteTarget& target) {
    return ::rename(target.temporary.c_str(), target.destination.c_str()) == 0;
}

// Empties a file open for writing, to be written again from its start.
bool EmptyFile(Handle handle) {
    return ::ftruncate(handle, 0) == 0 && ::lseek(handle, 0, SEEK_SET) == 0;
}

void RemoveFile(const std::string& path) {
    ::unlink(path.c_str());
}

#endif

// Copies the finished temporary over the destination, which keeps the file itself: its
// owner, its permissions and its other names.
bool CopyOver(const WriteTarget& target, unsigned char* buffer, std::size_t size) {
    Handle from = OpenForReading(target.temporary.c_str());
    if (from == kNoHandle) {
        return false;
    }
    bool ok = EmptyFile(target.existing);
    for (long long got = 0; ok && (got = ReadSome(from, buffer, size)) != 0;) {
        ok = got > 0;
        for (long long done = 0; ok && done < got;) {
            const long long put =
                WriteSome(target.existing, buffer + done, static_cast<std::size_t>(got - done));
            ok = put > 0;
            done += put;
        }
    }
    return CloseHandleOf(from) && ok;
}

// Puts the temporary of a finished stream in place, `buffer` being free for the copy; the
// temporary is gone afterwards whatever the outcome.
bool PutInPlace(const WriteTarget& target, bool finished, unsigned char* buffer, std::size_t size) {
    if (target.existing == kNoHandle) {
        if (finished && Rename(target)) {
            return true;
        }
        RemoveFile(target.temporary);
        return false;
    }
    bool ok = finished && CopyOver(target, buffer, size);
    ok = CloseHandleOf(target.existing) && ok;
    RemoveFile(target.temporary);
    return ok;
}

}  // namespace

struct Stream {
    Handle handle = kNoHandle;
    bool writing = false;
    bool atEnd = false;       // the end-of-file indicator
    bool seekable = false;    // reading a file with a size, so skips may seek
    std::uint64_t size = 0;   // seekable: the file's size when last asked
    std::uint64_t where = 0;  // seekable: the handle's position in the file
    bool failed = false;      // a write or flush was refused
    unsigned char* buffer = nullptr;
    std::size_t begin = 0;  // reading: next unread byte in the buffer
    std::size_t end = 0;    // reading: bytes in the buffer; writing: bytes pending
    WriteTarget target;     // writing only
    long long room = -1;    // bytes the file may still take under a test's limit; -1: no limit
};

namespace {

thread_local long long writeLimitForTesting = -1;

// WriteSome, within the room a test left the stream; a stream without room fails as on a
// full disk.
long long WriteToFile(Stream* stream, const void* buffer, std::size_t bytes) {
    if (stream->room < 0) {
        return WriteSome(stream->handle, buffer, bytes);
    }
    if (stream->room == 0) {
        return -1;
    }
    if (bytes > static_cast<unsigned long long>(stream->room)) {
        bytes = static_cast<std::size_t>(stream->room);
    }
    long long put = WriteSome(stream->handle, buffer, bytes);
    if (put > 0) {
        stream->room -= put;
    }
    return put;
}

bool Flush(Stream* stream) {
    std::size_t done = 0;
    while (done < stream->end) {
        long long put = WriteToFile(stream, stream->buffer + done, stream->end - done);
        if (put <= 0) {
            stream->failed = true;
            stream->end = 0;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    stream->end = 0;
    return true;
}

void Destroy(Stream* stream) {
    ReleaseArray(stream->buffer);
    delete stream;
}

}  // namespace

Stream* OpenStream(const char* path, const char* mode) noexcept {
    // An empty path names no file; for writing it would otherwise name a temporary in the
    // working folder.
    if (path == nullptr || path[0] == '\0' || mode == nullptr) {
        return nullptr;
    }
    bool writing;
    if (std::strcmp(mode, "rb") == 0) {
        writing = false;
    } else if (std::strcmp(mode, "wb") == 0) {
        writing = true;
    } else {
        return nullptr;
    }
    Stream* stream = new (std::nothrow) Stream;
    if (stream == nullptr) {
        return nullptr;
    }
    stream->writing = writing;
    stream->buffer = static_cast<unsigned char*>(AllocateArray(kBufferSize));
    if (stream->buffer == nullptr) {
        Destroy(stream);
        return nullptr;
    }
    if (writing) {
        stream->room = writeLimitForTesting;
        stream->target = OpenForWriting(path);
        stream->handle = stream->target.handle;
    } else {
        stream->handle = OpenForReading(path);
    }
    if (stream->handle == kNoHandle) {
        Destroy(stream);
        return nullptr;
    }
    stream->seekable = !writing && SizeOf(stream->handle, stream->size);
    return stream;
}

std::size_t ReadItems(void* buffer, std::size_t size, std::size_t count, Stream* stream) noexcept {
    if (stream == nullptr || stream->writing || size == 0 || count == 0) {
        return 0;
    }
    if (count > SIZE_MAX / size) {
        count = SIZE_MAX / size;
    }
    unsigned char* out = static_cast<unsigned char*>(buffer);
    const std::size_t wanted = size * count;
    std::size_t have = 0;
    while (have < wanted) {
        std::size_t buffered = stream->end - stream->begin;
        if (buffered > 0) {
            std::size_t take = buffered < wanted - have ? buffered : wanted - have;
            std::memcpy(out + have, stream->buffer + stream->begin, take);
            stream->begin += take;
            have += take;
            continue;
        }
        // Requests of a few pages or more go straight to the caller's buffer, so a reader
        // that skips between them is not read ahead for; small ones refill ours.
        long long got;
        if (wanted - have >= kDirectReadBytes) {
            got = ReadSome(stream->handle, out + have, wanted - have);
            if (got > 0) {
                have += static_cast<std::size_t>(got);
            }
        } else {
            got = ReadSome(stream->handle, stream->buffer, kBufferSize);
            stream->begin = 0;
            stream->end = got > 0 ? static_cast<std::size_t>(got) : 0;
        }
        stream->where += got > 0 ? static_cast<std::uint64_t>(got) : 0;
        if (got <= 0) {
            stream->atEnd = true;
            break;
        }
    }
    return have / size;
}

std::size_t WriteItems(const void* buffer, std::size_t size, std::size_t count,
                       Stream* stream) noexcept {
    if (stream == nullptr || !stream->writing || stream->failed || size == 0 || count == 0) {
        return 0;
    }
    if (count > SIZE_MAX / size) {
        count = SIZE_MAX / size;
    }
    const unsigned char* in = static_cast<const unsigned char*>(buffer);
    const std::size_t total = size * count;
    std::size_t done = 0;
    while (done < total) {
        if (stream->end == 0 && total - done >= kBufferSize) {
            long long put = WriteToFile(stream, in + done, total - done);
            if (put <= 0) {
                stream->failed = true;
                break;
            }
            done += static_cast<std::size_t>(put);
            continue;
        }
        std::size_t room = kBufferSize - stream->end;
        std::size_t take = room < total - done ? room : total - done;
        std::memcpy(stream->buffer + stream->end, in + done, take);
        stream->end += take;
        done += take;
        if (stream->end == kBufferSize && !Flush(stream)) {
            done -= take;  // the bytes that did not reach the file are not counted
            break;
        }
    }
    return done / size;
}

namespace {

// The last few bytes of a run of bytes that passes by piece by piece.
class Tail {
  public:
    explicit Tail(std::size_t wanted) : wanted_(wanted < sizeof bytes_ ? wanted : sizeof bytes_) {}

    void Add(const unsigned char* data, std::uint64_t count) {
        for (std::uint64_t i = count > wanted_ ? count - wanted_ : 0; i < count; ++i) {
            if (held_ == wanted_) {
                std::memmove(bytes_, bytes_ + 1, held_ - 1);
                --held_;
            }
            bytes_[held_++] = data[i];
        }
    }

    void CopyTo(std::uint8_t* out) const { std::memcpy(out, bytes_, held_); }
    std::size_t Wanted() const { return wanted_; }

  private:
    std::size_t wanted_;
    std::size_t held_ = 0;
    unsigned char bytes_[kMaxSkipTail];
};

// Moves a seekable stream with nothing buffered `count` bytes on, or to the end of the file
// if that comes first; the last bytes passed over are read back for `tail`. The size is
// asked again only when the skip would pass it, in case the file has grown.
bool SeekOn(Stream* stream, std::uint64_t count, Tail& tail, std::uint64_t& moved) {
    const std::uint64_t here = stream->where;
    if (count > stream->size - std::min(stream->size, here) &&
        !SizeOf(stream->handle, stream->size)) {
        return false;
    }
    moved = std::min(count, stream->size - std::min(stream->size, here));
    unsigned char last[kMaxSkipTail];
    const std::uint64_t back = std::min<std::uint64_t>(moved, tail.Wanted());
    if (!SeekTo(stream->handle, here + moved - back)) {
        return false;
    }
    stream->where = here + moved - back;
    std::uint64_t got = 0;
    while (got < back) {
        const long long piece =
            ReadSome(stream->handle, last + got, static_cast<std::size_t>(back - got));
        if (piece <= 0) {
            break;
        }
        got += static_cast<std::uint64_t>(piece);
    }
    stream->where += got;
    tail.Add(last, got);
    moved = moved - back + got;
    return true;
}

}  // namespace

std::uint64_t SkipBytes(Stream* stream, std::uint64_t count, std::uint8_t* tail,
                        std::size_t tailBytes) noexcept {
    if (stream == nullptr || stream->writing || count == 0) {
        return 0;
    }
    Tail last(tail == nullptr ? 0 : tailBytes);
    std::uint64_t done = stream->end - stream->begin;
    if (done > count) {
        done = count;
    }
    last.Add(stream->buffer + stream->begin, done);
    stream->begin += static_cast<std::size_t>(done);
    std::uint64_t moved = 0;
    const bool seeked =
        done < count && stream->seekable && SeekOn(stream, count - done, last, moved);
    done += moved;
    // A pipe or a device has no size to seek within: what it holds is read and dropped.
    while (done < count && !seeked) {
        const std::uint64_t wanted = count - done < kBufferSize ? count - done : kBufferSize;
        const long long got =
            ReadSome(stream->handle, stream->buffer, static_cast<std::size_t>(wanted));
        if (got <= 0) {
            break;
        }
        last.Add(stream->buffer, static_cast<std::uint64_t>(got));
        done += static_cast<std::uint64_t>(got);
        stream->where += static_cast<std::uint64_t>(got);
    }
    if (done < count) {
        stream->atEnd = true;
    }
    if (tail != nullptr) {
        last.CopyTo(tail);
    }
    return done;
}

bool EndOfStream(const Stream* stream) noexcept {
    return stream == nullptr || stream->atEnd;
}

bool CloseStream(Stream* stream) noexcept {
    if (stream == nullptr) {
        return false;
    }
    bool ok = true;
    if (stream->writing) {
        ok = Flush(stream) && !stream->failed;
    }
    ok = CloseHandleOf(stream->handle) && ok;
    if (stream->writing && !stream->target.temporary.empty()) {
        ok = PutInPlace(stream->target, ok, stream->buffer, kBufferSize);
    }
    Destroy(stream);
    return ok;
}

void AbandonStream(Stream* stream) noexcept {
    if (stream == nullptr) {
        return;
    }
    stream->failed = true;
    stream->end = 0;
    CloseStream(stream);
}

void LimitWritesForTesting(long long bytes) noexcept {
    writeLimitForTesting = bytes < 0 ? -1 : bytes;
}

void* AllocateArray(std::size_t bytes) noexcept {
    return std::malloc(bytes == 0 ? 1 : bytes);
}

// Huge pages were tried here: they make a warm load faster, but a host's call after a
// pause twice as slow, since they come back from the system cold. A grid is a plain block.
void* AllocateGrid(std::size_t bytes) noexcept {
    return AllocateArray(bytes);
}

void ReleaseArray(void* block) noexcept {
    std::free(block);
}

std::size_t WideStringLength(const char16_t* text) noexcept {
    std::size_t length = 0;
    if (text != nullptr) {
        while (text[length] != 0) {
            ++length;
        }
    }
    return length;
}

#ifdef _WIN32

std::size_t NarrowBytesNeeded(const char16_t* text, std::size_t units) noexcept {
    if (text == nullptr || units == 0) {
        return 0;
    }
    int needed = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text),
                                     static_cast<int>(units), nullptr, 0, nullptr, nullptr);
    return needed > 0 ? static_cast<std::size_t>(needed) : 0;
}

bool WideToNarrow(const char16_t* text, char* buffer, std::size_t capacity) noexcept {
    if (capacity == 0) {
        return false;
    }
    buffer[0] = '\0';
    if (text == nullptr) {
        return true;
    }
    int size = capacity > 0x7fffffff ? 0x7fffffff : static_cast<int>(capacity);
    int written = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text), -1, buffer,
                                      size, nullptr, nullptr);
    if (written <= 0) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

#else

// UTF-8: a 16-bit unit takes at most 3 bytes (a surrogate pair, two units, takes 4).
std::size_t NarrowBytesNeeded(const char16_t* /*text*/, std::size_t units) noexcept {
    return units > SIZE_MAX / 3 ? SIZE_MAX : units * 3;
}

bool WideToNarrow(const char16_t* text, char* buffer, std::size_t capacity) noexcept {
    if (capacity == 0) {
        return false;
    }
    std::size_t used = 0;
    auto put = [&](const unsigned char* bytes, std::size_t count) {
        if (used + count >= capacity) {
            return false;  // keep room for the terminator
        }
        std::memcpy(buffer + used, bytes, count);
        used += count;
        return true;
    };
    bool whole = true;
    for (std::size_t i = 0; text != nullptr && text[i] != 0 && whole; ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (code >= 0xDC80 && code <= 0xDCFF) {
            // A byte of a file name that is not UTF-8, carried as a lone surrogate the way
            // Python carries such names: the name comes back as it was.
            const auto byte = static_cast<unsigned char>(code - 0xDC00);
            whole = put(&byte, 1);
            continue;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;  // any other unpaired surrogate names no character
        }
        unsigned char bytes[4];
        std::size_t count;
        if (code < 0x80) {
            bytes[0] = static_cast<unsigned char>(code);
            count = 1;
        } else if (code < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 2;
        } else if (code < 0x10000) {
            bytes[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 3;
        } else {
            bytes[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
            bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            bytes[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 4;
        }
        whole = put(bytes, count);
    }
    buffer[used] = '\0';
    return whole;
}

#endif

char UpperCase(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

double Floor(double value) noexcept {
    return std::floor(value);
}

double Ceiling(double value) noexcept {
    return std::ceil(value);
}

}  // namespace zoro
