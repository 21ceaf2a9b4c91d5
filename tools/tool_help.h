// bmptool's help, general and per command: what --help and `help COMMAND` print, and the
// parts the manual page and the completion are made of, so that none of them can drift.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/commands.h"

namespace zoro {

// Every command of bmptool, in the order the help lists them.
const std::vector<const Command*>& Commands();

// The parts of the general help, each whole lines. Indented lines are a list: the term,
// then what it means from a column the list keeps.
constexpr std::string_view kToolPurpose =
    "Crops, tiles, shrinks, inspects, converts and rescales Windows bitmap (BMP) files.\n";
constexpr std::string_view kToolCommands =
    "Commands:\n"
    "  crop SOURCE DESTINATION WIDTH HEIGHT LEFT TOP   cut a rectangle out of a file\n"
    "  info FILE...                                    print the headers of files\n"
    "  convert SOURCE DESTINATION --depth N [--grey]   store a file at another depth\n"
    "  rescale SOURCE DESTINATION MODE VALUE           resample a file to a new size\n"
    "  tile SOURCE OUTDIR --size W[xH]                 cut a file into tiles in one pass\n"
    "  crop SOURCE --regions FILE                      cut many rectangles in one pass\n"
    "  thumbnail SOURCE DESTINATION --size W[xH]       shrink a file to fit a bound\n"
    "  pyramid SOURCE OUT                              every zoom level, tiled (DeepZoom)\n"
    "  help [COMMAND]                                  show this help, or a command's own\n"
    "\n"
    "crop, crop --regions and tile take --reduce N: each output pixel the mean of N x N.\n";
constexpr std::string_view kToolOptions =
    "  -v, --verbose  say what was done; otherwise nothing is printed on success\n"
    "  -h, --help     show this help; 'bmptool help COMMAND' or 'bmptool COMMAND --help'\n"
    "                 shows a command's own\n"
    "  --version      show the version\n";
constexpr std::string_view kToolReading =
    "Every command reads its sources as the full reading does, which takes every BMP file\n"
    "that common programs write; '--reading contract' holds them to the module's rules.\n";
constexpr std::string_view kExitStatusLabel = "Exit status: ";
constexpr std::string_view kExitStatus =
    "Exit status: 0 on success, 1 when the work could not be done (the reason is on\n"
    "standard error), 2 when the command line is wrong.\n";
static_assert(kExitStatus.substr(0, kExitStatusLabel.size()) == kExitStatusLabel);

constexpr std::string_view kCommonOptions[] = {"-v", "--verbose", "-h", "--help"};

// "bmptool crop SOURCE ... [--reading contract|full] [--module PATH] ...".
std::string CommandSynopsis(const Command& command);

// What `bmptool COMMAND --help` prints below the usage line: the command's help and the
// options every command takes.
std::string CommandHelp(const Command& command);

// Every option of the command's own: those of its table, and --reading. Every command takes
// kCommonOptions too.
std::vector<OptionRule> CommandOptions(const Command& command);

void PrintToolHelp();
void PrintCommandHelp(const Command& command);

// `bmptool help [COMMAND]`: the general help, or the command's as --help gives it.
int RunHelp(const std::vector<std::string>& arguments);

}  // namespace zoro
