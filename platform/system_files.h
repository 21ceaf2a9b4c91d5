// The operating system's file calls behind the streams, one small function each: POSIX in
// system_files_posix.cpp, Windows in system_files_windows.cpp. Only the platform layer
// includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace zoro {
namespace os {

#ifdef _WIN32
using Handle = HANDLE;
inline const Handle kNoHandle = INVALID_HANDLE_VALUE;
#else
using Handle = int;
constexpr Handle kNoHandle = -1;
#endif

// Opens an existing file for reading; kNoHandle for a folder or a file that cannot be read.
Handle OpenForReading(const char* path);

// Reads or writes up to `bytes`; returns the count moved, or -1 on an error.
long long ReadSome(Handle handle, void* buffer, std::size_t bytes);
long long WriteSome(Handle handle, const void* buffer, std::size_t bytes);
// Reads up to `bytes` at `offset` of a file on disk, wherever the handle stands; 0 at the
// end, -1 on an error.
long long ReadSomeAt(Handle handle, void* buffer, std::size_t bytes, std::uint64_t offset);

bool CloseHandleOf(Handle handle);

// The size of a file on disk; false for anything else, which has no size to seek within.
bool SizeOf(Handle handle, std::uint64_t& size);

bool SeekTo(Handle handle, std::uint64_t position);

// Where a write stream's bytes go, and how they reach the destination when it is closed.
struct WriteTarget {
    Handle handle = kNoHandle;  // the temporary, open for reading and writing; or the device
    std::string destination;
    std::string temporary;   // the temporary's name; empty while it has none, or in place
    bool unnamed = false;    // the temporary is named only once it is complete
    bool replacing = false;  // an existing file is replaced: synced first, its folder after
    // The destination, open for writing, when renaming the temporary over it would change
    // what the file is (on POSIX its owner, group, mode or other names; on Windows its
    // other names); it is then overwritten.
    Handle existing = kNoHandle;
    WriteError failure;  // the first step that failed

    bool InPlace() const { return !unnamed && temporary.empty(); }
};

// The calling thread's last system error: errno, or GetLastError on Windows.
int LastSystemError();

// Records `step` as failed with the last system error, unless a failure came first.
inline void Fail(WriteTarget& target, FileStep step) {
    if (target.failure.number == 0) {
        const int number = LastSystemError();
        target.failure = WriteError{step, number != 0 ? number : -1};
    }
}

// An existing file is written only by whoever could open it for writing, as "wb" would.
// The target's handle is kNoHandle when the path cannot be written. A `probe` does not
// wait for a FIFO's reader.
WriteTarget OpenForWriting(const char* path, bool probe = false);

// Sets the last system error to the system's "no space left".
void SetNoSpaceError();

// Makes room for `bytes` in the file without writing them; false with the system's error,
// which is "not supported" where the file system cannot.
bool Reserve(Handle handle, std::uint64_t bytes);
bool NotSupported(int number);

// Closes the handle of an unnamed file already linked to `path`; should the close fail,
// the name is taken away again, so that a failed close leaves no file.
bool CloseLinked(Handle handle, const std::string& path);

// Test hooks: true when the test refuses `step`, with errno set to its error.
bool StepRefused(FileStep step);

bool SyncFile(Handle handle);

// Syncs the folder that holds `path`, so that a rename into it survives a power cut.
bool SyncFolderOf(const std::string& path);

// Gives the complete unnamed temporary its name: the destination itself when it is new
// (failing with EEXIST should another file have taken that name meanwhile), otherwise a
// temporary name beside it, which the target then holds.
bool NameUnnamed(WriteTarget& target);

// Renames `from` over `to`, writing through to the disk when `replacing`.
bool Rename(const std::string& from, const std::string& to, bool replacing);

// Empties a file open for writing, to be written again from its start.
bool EmptyFile(Handle handle);

void RemoveFile(const std::string& path);

// Puts the temporary of a finished stream in place, `buffer` being free for the copy, and
// closes the target's handles; no temporary is left whatever the outcome. A failure is
// recorded in the target.
bool PutInPlace(WriteTarget& target, bool finished, unsigned char* buffer, std::size_t size);

}  // namespace os
}  // namespace zoro
