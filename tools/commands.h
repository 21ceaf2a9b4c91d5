// The subcommands of bmptool.
#pragma once

#include <cstddef>
#include <string>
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
    std::string help;            // what --help prints below the usage line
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
const Command& ThumbnailCommand();
const Command& PyramidCommand();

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

// The reduced commands' options: --reduce N takes the rectangle in cells of N x N pixels,
// --alpha keeps a source's alpha in 32-bit files.
inline const OptionRule kReduceOption{"--reduce", true};
inline const OptionRule kAlphaOption{"--alpha", false};
constexpr std::string_view kReduceHelp =
    "  --reduce N     each output pixel the mean of N x N pixels (rounded half up), those at\n"
    "                 the right and bottom edges of what is left: 1/N of the size, rounded up\n";
constexpr std::string_view kAlphaHelp =
    "  --alpha        a SOURCE with alpha gives 32-bit files with its alpha (24-bit without)\n";

// The factor --reduce gives, 1 without it; on a value below 1 reports a usage error of
// `command` and returns false.
bool ReduceArgument(std::string_view command, const ParsedArguments& arguments,
                    std::int32_t& factor);

// "W" or "WxH", each a whole number above 0; one number is both.
bool ParseSize(const std::string& text, std::int32_t& width, std::int32_t& height);

// For -v: where the two readings give other colours.
void SayHowTheSourceWasRead(const SourceHeaders& source);

// "24 bits per pixel", "1 bit per pixel".
std::string BitsPerPixel(std::int32_t depth);

// Loads SOURCE, the first argument, into `image` by `reading`; on failure reports why and
// returns false. Warns of a SOURCE that ends before its pixel data does, or refuses it with
// --fail-on-cut; with -v says where the two readings give other colours.
bool LoadSource(std::string_view command, const ParsedArguments& arguments, BitmapImage& image,
                Reading reading);

// Stores `image` at `argument` ("-": standard output) and makes sure it arrived; returns the
// exit status, having reported a failure or, when `verbose`, what was written.
int StoreDestination(std::string_view command, BitmapImage& image, const std::string& argument,
                     bool verbose);

}  // namespace zoro
