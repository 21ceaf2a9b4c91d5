// The words the library writes into a caller's fixed buffer.
#pragma once

#include <cstddef>
#include <string_view>

namespace zoro {

// Copies `text` into `buffer` of `size` bytes, ending in a zero byte. Text that does not
// fit is cut where a UTF-8 character ends, so that the buffer never ends in half of one.
// Nothing is written to a null buffer or one of size 0.
void CopyReason(std::string_view text, char* buffer, std::size_t size) noexcept;

}  // namespace zoro
