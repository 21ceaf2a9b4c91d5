#include "platform/system_reason.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zoro {

std::string SystemReason(int number) {
#if defined(_WIN32)
    // The system's words come in UTF-16 and go out in UTF-8, as every reason does.
    wchar_t wide[256] = {};
    const DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, static_cast<DWORD>(number), 0, wide, 256, nullptr);
    char text[1024] = {};
    const int length = units == 0 ? 0
                                  : WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(units),
                                                        text, sizeof text, nullptr, nullptr);
    std::string reason(text, static_cast<std::size_t>(length > 0 ? length : 0));
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason.empty() ? "system error " + std::to_string(number) : reason;
#else
    char text[256] = {};
    // The GNU form returns its text, which may not be the buffer; the POSIX form fills it.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return strerror_r(number, text, sizeof text);
#else
    return strerror_r(number, text, sizeof text) == 0 ? text
                                                      : "system error " + std::to_string(number);
#endif
#endif
}

bool MeansNoSuchFile(int number) noexcept {
#if defined(_WIN32)
    return number == ERROR_FILE_NOT_FOUND || number == ERROR_PATH_NOT_FOUND;
#else
    return number == ENOENT || number == ENOTDIR;
#endif
}

}  // namespace zoro
