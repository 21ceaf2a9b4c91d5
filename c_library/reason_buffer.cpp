#include "c_library/reason_buffer.h"

#include <cstring>

namespace zoro {

namespace {

bool Continues(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

void CopyReason(std::string_view text, char* buffer, std::size_t size) noexcept {
    if (buffer == nullptr || size == 0) {
        return;
    }
    std::size_t bytes = text.size();
    if (bytes > size - 1) {
        // A character is at most four bytes: the cut backs off three continuation bytes at
        // most, so that bytes that are not UTF-8 at all are not all dropped.
        bytes = size - 1;
        for (int back = 0; back < 3 && bytes > 0 && Continues(text[bytes]); ++back) {
            --bytes;
        }
    }
    std::memcpy(buffer, text.data(), bytes);
    buffer[bytes] = '\0';
}

}  // namespace zoro
