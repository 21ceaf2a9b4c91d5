/*
 * Finds the running program's file by asking the system into a buffer that doubles until the
 * answer fits, then hands the UTF-8 path out through ExecutablePath, which empties it on any
 * failure.
 */
#include "platform/executable_path.h"

#include <new>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/platform.h"
#else
#include <unistd.h>
#endif

namespace zoro {

namespace {

#ifdef _WIN32

bool Find(std::string& path) {
    // A long path may not fit; the buffer grows until it does.
    for (DWORD units = MAX_PATH; units <= 32768 * 2; units *= 2) {
        std::vector<wchar_t> wide(units);
        const DWORD length = GetModuleFileNameW(nullptr, wide.data(), units);
        if (length == 0) {
            return false;
        }
        if (length < units) {
            const char16_t* text = reinterpret_cast<const char16_t*>(wide.data());
            std::vector<char> narrow(NarrowBytesNeeded(text, length) + 1);
            if (!WideToNarrow(text, narrow.data(), narrow.size())) {
                return false;
            }
            path = narrow.data();
            return true;
        }
    }
    return false;
}

#else

bool Find(std::string& path) {
    // readlink does not say how long the link is, only that it filled the buffer.
    for (std::size_t bytes = 256; bytes <= 65536; bytes *= 2) {
        std::vector<char> link(bytes);
        const ssize_t length = readlink("/proc/self/exe", link.data(), link.size());
        if (length < 0) {
            return false;
        }
        // A length equal to the buffer may be a cut-off link, so only a shorter one is taken.
        if (static_cast<std::size_t>(length) < link.size()) {
            path.assign(link.data(), static_cast<std::size_t>(length));
            return true;
        }
    }
    return false;
}

#endif

}  // namespace

bool ExecutablePath(std::string& path) noexcept {
    // The vectors and the string may throw bad_alloc; it is caught so that this noexcept call
    // reports false instead.
    try {
        path.clear();
        if (Find(path)) {
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    path.clear();
    return false;
}

}  // namespace zoro
