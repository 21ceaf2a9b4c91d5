// Where the running program's own file is, for a program that finds files installed beside
// it.
#pragma once

#include <string>

namespace zoro {

// The running executable's full path, UTF-8 (on Linux the bytes of /proc/self/exe's link,
// on Windows GetModuleFileNameW's name); false, and `path` empty, where it cannot be had.
bool ExecutablePath(std::string& path) noexcept;

}  // namespace zoro
