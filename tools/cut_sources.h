// Sources that end before their pixel data does: every command that reads pixels warns of
// one, and refuses it with --fail-on-cut.
#pragma once

#include <string>
#include <string_view>

#include "tools/command_line.h"
#include "tools/source_checks.h"

namespace zoro {

inline const OptionRule kFailOnCutOption{"--fail-on-cut", false};
constexpr std::string_view kFailOnCutHelp =
    "  --fail-on-cut  refuse a SOURCE that ends before its pixel data does, writing nothing\n"
    "                 (without it, a warning says which rows the reading makes up)\n";

// Warns on standard error when the headers show that `path` ends before its pixel data
// does; with --fail-on-cut reports that as the failure and returns false.
bool AcceptCutSource(std::string_view command, const ParsedArguments& arguments,
                     const std::string& path, const SourceHeaders& headers, Reading reading);

}  // namespace zoro
