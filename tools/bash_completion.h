// bmptool's completion script for bash, made from its commands' table.
#pragma once

#include <string>

namespace zoro {

// A script that, sourced by bash, completes bmptool's commands, each command's options, the
// values of --reading, and file names elsewhere.
std::string BashCompletion();

}  // namespace zoro
