// The subcommands of bmptool.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "image/bitmap_image.h"
#include "tools/command_line.h"
#include "tools/source_checks.h"

namespace zoro {

struct Command {
    std::string_view name;
    std::string_view arguments;  // the synopsis after the options, e.g. "FILE..."
    std::string_view options;    // the synopsis of the options, e.g. "[--json]"
    std::string_view help;       // what --help prints below the usage line
    std::vector<OptionRule> accepted;
    std::size_t fewestArguments;
    std::size_t mostArguments;
    int (*run)(const ParsedArguments& arguments);
};

const Command& CropCommand();
const Command& InfoCommand();
const Command& ConvertCommand();
const Command& RescaleCommand();
const Command& TileCommand();

// Parses the named whole-number argument; on failure reports a usage error of `command`
// and returns false.
bool WholeNumberArgument(std::string_view command, std::string_view name, const std::string& text,
                         std::int32_t& value);

// Every command reads its sources by the rules `--reading contract|full` names, the full
// reading's without it.
inline const OptionRule kReadingOption{"--reading", true};
constexpr std::string_view kReadingSynopsis = "[--reading contract|full]";
constexpr std::string_view kReadingHelp =
    "  --reading R    read SOURCE by the module's rules (contract) or take every BMP file\n"
    "                 that common programs write (full, the default)\n";

// The reading `--reading` names; on a value that names none reports a usage error of
// `command` and returns false.
bool ReadingArgument(std::string_view command, const ParsedArguments& arguments, Reading& reading);

// For -v: how a file that ends before its pixel data does was read, and where the two
// readings give other colours.
void SayHowTheSourceWasRead(const std::string& path, const SourceHeaders& source, Reading reading);

// Loads `path` into `image` by `reading`; on failure reports why and returns false. When
// `verbose`, says how a file that ends before its pixel data does was read, and where the
// two readings give other colours.
bool LoadSource(std::string_view command, const std::string& path, BitmapImage& image, bool verbose,
                Reading reading);

// Stores `image` at `path` and makes sure it arrived; returns the exit status, having
// reported a failure or, when `verbose`, what was written.
int StoreDestination(std::string_view command, BitmapImage& image, const std::string& path,
                     bool verbose);

}  // namespace zoro
