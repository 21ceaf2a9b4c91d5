// The file calls of Windows, used by the cross-built module.
#ifdef _WIN32

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/system_files.h"

namespace zoro {
namespace os {

int LastSystemError() {
    return static_cast<int>(GetLastError());
}

namespace {

// A narrow path as the system's wide one. Narrow paths are UTF-8, so that every name
// reaches the file system whole; bytes that are not UTF-8 are read in the ANSI code page,
// as callers that convert to it have them.
std::wstring WidePath(const std::string& path) {
    for (const UINT page : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        const DWORD flags = page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int units = MultiByteToWideChar(page, flags, path.c_str(), -1, nullptr, 0);
        if (units > 0) {
            std::wstring wide(static_cast<std::size_t>(units), L'\0');
            MultiByteToWideChar(page, flags, path.c_str(), -1, wide.data(), units);
            wide.resize(static_cast<std::size_t>(units - 1));
            return wide;
        }
    }
    return std::wstring();
}

bool IsFolder(const char* path) {
    DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Handle OpenForReading(const char* path) {
    if (IsFolder(path)) {
        SetLastError(ERROR_DIRECTORY);  // why it was refused, for the caller to report
        return kNoHandle;
    }
    // Shared for deletion, so that a destination that is the source can replace it while
    // it is open, as on POSIX systems.
    return CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

long long ReadSomeAt(Handle handle, void* buffer, std::size_t bytes, std::uint64_t offset) {
    DWORD chunk = bytes > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes);
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(handle, buffer, chunk, &got, &at)) {
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return static_cast<long long>(got);
}

long long ReadSome(Handle handle, void* buffer, std::size_t bytes) {
    DWORD chunk = bytes > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes);
    DWORD got = 0;
    if (!ReadFile(handle, buffer, chunk, &got, nullptr)) {
        return -1;
    }
    return static_cast<long long>(got);
}

long long WriteSome(Handle handle, const void* buffer, std::size_t bytes) {
    if (StepRefused(FileStep::kWrite)) {
        return -1;
    }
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

namespace {

bool CreateTemporary(WriteTarget& target) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (StepRefused(FileStep::kTemporary)) {
            break;
        }
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%lu-%u.tmp",
                      static_cast<unsigned long>(GetCurrentProcessId()), counter++);
        std::string name = target.destination + suffix;
        Handle handle = CreateFileW(WidePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != kNoHandle) {
            target.handle = handle;
            target.temporary = name;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    Fail(target, FileStep::kTemporary);
    return false;
}

}  // namespace

WriteTarget OpenForWriting(const char* path, bool) {
    WriteTarget target;
    if (IsFolder(path)) {
        SetLastError(ERROR_DIRECTORY);
        Fail(target, FileStep::kOpen);
        return target;
    }
    target.destination = path;
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        CreateTemporary(target);
        return target;
    }
    // The system refuses to open a read-only file for writing; so does this layer, even
    // where the user's rights would let the open through.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        SetLastError(ERROR_ACCESS_DENIED);
        Fail(target, FileStep::kOpen);
        return target;
    }
    if (StepRefused(FileStep::kOpen)) {
        Fail(target, FileStep::kOpen);
        return target;
    }
    Handle existing = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    if (existing == kNoHandle || !GetFileInformationByHandle(existing, &info)) {
        Fail(target, FileStep::kOpen);
        if (existing != kNoHandle) {
            CloseHandle(existing);
        }
        return target;
    }
    if (!CreateTemporary(target)) {
        CloseHandle(existing);
        return target;
    }
    if (info.nNumberOfLinks > 1) {
        target.existing = existing;
    } else {
        CloseHandle(existing);
        target.replacing = true;
    }
    return target;
}

bool SyncFile(Handle handle) {
    return !StepRefused(FileStep::kSync) && FlushFileBuffers(handle) != 0;
}

// MOVEFILE_WRITE_THROUGH makes the rename itself durable; there is no folder to sync.
bool SyncFolderOf(const std::string&) {
    return !StepRefused(FileStep::kSyncFolder);
}

// Windows has no file without a name; every temporary is named from the start.
bool NameUnnamed(WriteTarget&) {
    return false;
}

bool CloseLinked(Handle handle, const std::string&) {
    return CloseHandleOf(handle);
}

void SetNoSpaceError() {
    SetLastError(ERROR_DISK_FULL);
}

bool Reserve(Handle handle, std::uint64_t bytes) {
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(bytes);
    return SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool NotSupported(int number) {
    return number == ERROR_NOT_SUPPORTED || number == ERROR_INVALID_FUNCTION;
}

bool Rename(const std::string& from, const std::string& to, bool replacing) {
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED |
                        (replacing ? MOVEFILE_WRITE_THROUGH : 0);
    if (StepRefused(FileStep::kRename)) {
        return false;
    }
    const std::wstring target = WidePath(to);
    if (MoveFileExW(WidePath(from).c_str(), target.c_str(), flags) != 0) {
        return true;
    }
    const DWORD error = GetLastError();
    if (!replacing || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)) {
        return false;
    }
    // The destination is open elsewhere, shared for deletion: a source still being read.
    // It is moved aside, as a POSIX rename would unlink it, and deleted once let go.
    static std::atomic<unsigned> serial{0};
    const std::wstring aside = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(serial++) + L".old";
    if (MoveFileExW(target.c_str(), aside.c_str(), 0) == 0) {
        SetLastError(error);
        return false;
    }
    if (MoveFileExW(WidePath(from).c_str(), target.c_str(), flags) == 0) {
        const DWORD again = GetLastError();
        MoveFileExW(aside.c_str(), target.c_str(), 0);
        SetLastError(again);
        return false;
    }
    DeleteFileW(aside.c_str());
    return true;
}

bool EmptyFile(Handle handle) {
    return SetFilePointer(handle, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           SetEndOfFile(handle) != 0;
}

void RemoveFile(const std::string& path) {
    DeleteFileW(WidePath(path).c_str());
}

}  // namespace os

// Handles are bounded by memory alone; this many stay well within it.
std::size_t OpenFileLimit() noexcept {
    return 2048;
}
}  // namespace zoro

#endif
