// The system's words for its error numbers (errno; on Windows GetLastError), in UTF-8.
#pragma once

#include <string>

namespace zoro {

// E.g. "No such file or directory", without a final full stop.
std::string SystemReason(int number);

// Whether error `number` says that a file or a folder on its path does not exist.
bool MeansNoSuchFile(int number) noexcept;

}  // namespace zoro
