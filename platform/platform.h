// The platform layer: the few operating-system services the library uses, behind calls
// of our own so that the same code builds on Linux and on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zoro {

// A byte stream on a file, opened for reading ("rb") or writing ("wb").
//
// Reading follows the C library's rules exactly: a read returns the number of whole items
// it read, and the end-of-file indicator is set by the first read that comes up short.
//
// Writing never touches an existing regular file until the stream is closed cleanly: the
// bytes go to a temporary file beside the destination, which replaces it on a clean close.
// A stream that is abandoned, or whose close fails, leaves the destination as it was.
// An existing file that the caller could not open for writing is not opened at all. A
// replaced file stays what it was: the temporary is renamed over it where that keeps its
// owner, group, mode and single name, and is otherwise copied over it once complete.
//
// Where the system allows (Linux), the temporary has no name while it is written, so a
// process killed meanwhile leaves nothing behind; it is named only when complete. Before a
// rename replaces an existing file, the new file is synced to the disk, and the folder
// after it, so a power cut leaves the old file or the new one, never an empty name.
struct Stream;

// The system calls by which a write stream reaches its file, for tests to watch or fail,
// and to say where a write failed.
enum class FileStep {
    kOpen,         // the destination: judged whether it may be written, or opened in place
    kOpenUnnamed,  // the temporary without a name
    kTemporary,    // the named temporary, where an unnamed one cannot be had
    kWrite,
    kSync,         // the complete new file, before it replaces an existing one
    kLink,         // naming the unnamed temporary
    kRename,       // over the existing destination
    kSyncFolder,   // the destination's folder, after the rename
    kCopyInPlace,  // the finished file over a destination that a rename would change
};

// Why a write stream failed: the step, and the system's error number (errno; on Windows
// GetLastError). `number` is 0 when nothing failed.
struct WriteError {
    FileStep step = FileStep::kOpen;
    int number = 0;
};

// Opens `path` with mode "rb" or "wb". Returns null when the file cannot be opened, when
// `path` is null or empty, when it names a folder, or when the mode is neither of the two;
// `error` (if given) then says why: for "rb", the system's error number alone.
Stream* OpenStream(const char* path, const char* mode, WriteError* error = nullptr) noexcept;

// Reads up to `count` items of `size` bytes each; returns the number of whole items read.
std::size_t ReadItems(void* buffer, std::size_t size, std::size_t count, Stream* stream) noexcept;

// Writes `count` items of `size` bytes each; returns the number of whole items accepted.
std::size_t WriteItems(const void* buffer, std::size_t size, std::size_t count,
                       Stream* stream) noexcept;

// The most bytes SkipBytes hands back of those it passed over.
constexpr std::size_t kMaxSkipTail = 8;

// How SkipBytes passes over bytes: seeking where the file allows, or reading them as a
// reader in strict sequence does.
enum class Passing { kSeekWherePossible, kReadThrough };

// Passes over `count` bytes of a read stream as a read of them would, without handing
// them out: returns how many the file held and, when fewer, sets the end-of-file
// indicator. Regular files are seeked within unless `passing` says otherwise; pipes and
// devices are read. The last min(`tailBytes`, kMaxSkipTail, returned count) bytes passed
// over go to `tail`, if given.
std::uint64_t SkipBytes(Stream* stream, std::uint64_t count, std::uint8_t* tail = nullptr,
                        std::size_t tailBytes = 0,
                        Passing passing = Passing::kSeekWherePossible) noexcept;

// Positioned reads, for a reader that needs rows in another order than the file's. A
// read stream on a regular file can seek; a pipe or a device cannot.
bool CanSeek(const Stream* stream) noexcept;

// Where the next sequential read would start, in bytes from the start of the file.
std::uint64_t OffsetOf(const Stream* stream) noexcept;

// The file's length now; 0 for a stream that cannot seek.
std::uint64_t LengthOf(Stream* stream) noexcept;

// Reads up to `bytes` at `offset` of a stream that can seek, as many as the file holds
// there, and returns how many; sequential reads go on after them. 0 for one that cannot.
// The end-of-file indicator is left as it was.
std::size_t ReadAt(Stream* stream, std::uint64_t offset, void* buffer, std::size_t bytes) noexcept;

// Moves a stream that can seek to `offset`, for sequential reads to go on from there, and
// clears the end-of-file indicator. False for one that cannot.
bool SeekStream(Stream* stream, std::uint64_t offset) noexcept;

// The most files the process may hold open at once (on POSIX its descriptor limit).
std::size_t OpenFileLimit() noexcept;

// True once a read on the stream has come up short.
bool EndOfStream(const Stream* stream) noexcept;

// Flushes and closes the stream and, for a write stream, puts the file in place. Returns
// false when anything written could not be stored; the destination is then untouched, and
// `error` (if given) says why.
bool CloseStream(Stream* stream, WriteError* error = nullptr) noexcept;

// The first failure of a write stream so far.
WriteError FailureOf(const Stream* stream) noexcept;

// The error a write of `bytes` bytes to `path` meets, found the way a write stream meets
// it, without touching the destination: the bytes go to the temporary, which is then let
// go; a device or FIFO, written in place, is given a write of no bytes.
WriteError TryWriting(const char* path, std::uint64_t bytes) noexcept;

// Closes a write stream without putting the file in place (a read stream is simply closed).
void AbandonStream(Stream* stream) noexcept;

// A stream that closes itself. Letting go of a write stream abandons it; only Close puts
// its file in place.
struct StreamCloser {
    void operator()(Stream* stream) const noexcept { AbandonStream(stream); }
};
using OwnedStream = std::unique_ptr<Stream, StreamCloser>;

inline OwnedStream Open(const char* path, const char* mode, WriteError* error = nullptr) noexcept {
    return OwnedStream(OpenStream(path, mode, error));
}

// CloseStream of an owned stream: true when a written file is in place.
inline bool Close(OwnedStream stream, WriteError* error = nullptr) noexcept {
    return CloseStream(stream.release(), error);
}

// Test only: every write stream that the calling thread opens from now on stops taking
// bytes once `bytes` of them have reached its file, as a full disk would. A negative value
// lifts the limit. Nothing in the library calls it.
void LimitWritesForTesting(long long bytes) noexcept;

// Called before each step; returning an error number (errno) fails the step as the system
// would, without making the call, and 0 lets it go ahead.
using FileStepHook = int (*)(FileStep step, void* context);

// Test only: the calling thread's write streams call `hook` from now on; null removes it.
// Nothing in the library calls it.
void HookFileStepsForTesting(FileStepHook hook, void* context) noexcept;

// Array allocation never throws: it returns null when the block cannot be had.
void* AllocateArray(std::size_t bytes) noexcept;
void ReleaseArray(void* block) noexcept;

// The pixel grid of an image, which may be large; released with ReleaseArray.
void* AllocateGrid(std::size_t bytes) noexcept;

// The one owner of the platform's allocations.
struct ArrayReleaser {
    void operator()(void* block) const noexcept { ReleaseArray(block); }
};
template <typename T>
using OwnedArray = std::unique_ptr<T[], ArrayReleaser>;

// `count` elements, uninitialised; null when the block cannot be had or its size overflows.
template <typename T>
OwnedArray<T> AllocateOwned(std::size_t count) noexcept {
    if (count > SIZE_MAX / sizeof(T)) {
        return OwnedArray<T>();
    }
    return OwnedArray<T>(static_cast<T*>(AllocateArray(count * sizeof(T))));
}

// Number of 16-bit units before the terminator.
std::size_t WideStringLength(const char16_t* text) noexcept;

// Worst-case number of narrow bytes for `units` 16-bit units, terminator excluded.
std::size_t NarrowBytesNeeded(const char16_t* text, std::size_t units) noexcept;

// Converts a terminated wide string to UTF-8, the narrow encoding of paths on every
// platform (on Windows the file calls read narrow paths as UTF-8, and bytes that are not
// UTF-8 in the ANSI code page), terminator included. Writes at most
// `capacity` bytes and always terminates when `capacity` > 0. Returns false when the
// whole string did not fit. On POSIX systems a lone surrogate U+DC80 to U+DCFF stands for
// the byte 0x80 to 0xFF of a file name that is not UTF-8 and becomes that byte; any other
// unpaired surrogate becomes U+FFFD.
bool WideToNarrow(const char16_t* text, char* buffer, std::size_t capacity) noexcept;

// Upper-case of one character of the basic Latin range; others are returned unchanged.
char UpperCase(char c) noexcept;

double Floor(double value) noexcept;

}  // namespace zoro
