// bmptool: crops BMP files through the module, and inspects, converts and rescales them
// with the library, for people and scripts.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/bash_completion.h"
#include "tools/commands.h"
#include "tools/manual_page.h"
#include "tools/tool_help.h"

namespace zoro {

const std::vector<const Command*>& Commands() {
    // Built once on first call; its order is the order of the --commands output, the completion
    // script's names and the lookup in Run.
    static const std::vector<const Command*> commands = {
        &CropCommand(), &InfoCommand(),      &ConvertCommand(), &RescaleCommand(),
        &TileCommand(), &ThumbnailCommand(), &PyramidCommand()};
    return commands;
}

namespace {

// Each command and the options it takes, one line each, for the tests that hold the
// manual page and the completion to the table.
void PrintCommandTable() {
    // Lists the options CommandOptions gives rather than the raw accepted list, the same source
    // the completion script's branches use.
    for (const Command* command : Commands()) {
        std::printf("%s", std::string(command->name).c_str());
        for (const OptionRule& option : CommandOptions(*command)) {
            std::printf(" %s", std::string(option.name).c_str());
        }
        std::printf("\n");
    }
}

// The build's ways into the command table, left out of the help: the manual page, the
// completion script, and the table itself.
bool PrintDocument(const std::string& argument) {
    if (argument == "--manual") {
        std::fputs(ManualPage().c_str(), stdout);
    } else if (argument == "--bash-completion") {
        std::fputs(BashCompletion().c_str(), stdout);
    } else if (argument == "--commands") {
        PrintCommandTable();
    } else {
        // Any other argument falls through, so Run can treat it as an unknown option or as the
        // command.
        return false;
    }
    return true;
}

int RunCommand(const Command& command, const std::vector<std::string>& rest, bool verbose) {
    ParsedArguments parsed;
    std::string error;
    // A copy, so every command also accepts --reading without listing it in its own table.
    std::vector<OptionRule> accepted = command.accepted;
    accepted.push_back(kReadingOption);
    if (!ParseArguments(rest, accepted, parsed, error)) {
        return ReportUsageError(command.name, error);
    }
    // Help is honoured before the argument count is checked, so 'bmptool crop --help' works with
    // no arguments.
    if (parsed.help) {
        PrintCommandHelp(command);
        return kExitSuccess;
    }
    // A -v before the command and one after it both count.
    parsed.verbose = parsed.verbose || verbose;
    const std::size_t count = parsed.positionals.size();
    // Only a range check; crop allows 1 to 6 and checks its two exact shapes itself.
    if (count < command.fewestArguments || count > command.mostArguments) {
        return ReportUsageError(command.name, "expected " + std::string(command.arguments) +
                                                  ", got " + std::to_string(count) +
                                                  (count == 1 ? " argument" : " arguments"));
    }
    return command.run(parsed);
}

int Run(const std::vector<std::string>& arguments) {
    bool verbose = false;
    std::size_t at = 0;
    // Only options before the command are taken here; the first word not starting with '-', an
    // empty word included, ends the scan and is looked up as the command.
    for (; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "-v" || argument == "--verbose") {
            verbose = true;
        } else if (argument == "-h" || argument == "--help") {
            PrintToolHelp();
            return kExitSuccess;
        } else if (argument == "--version") {
            std::printf("bmptool %s\n", ZORO_VERSION);
            return kExitSuccess;
        } else if (PrintDocument(argument)) {
            return kExitSuccess;
        } else if (!argument.empty() && argument[0] == '-') {
            return ReportUsageError("", "unknown option " + Quoted(argument));
        } else {
            break;
        }
    }
    if (at == arguments.size()) {
        return ReportUsageError("", "no command given");
    }
    if (arguments[at] == "help") {
        return RunHelp({arguments.begin() + static_cast<std::ptrdiff_t>(at) + 1, arguments.end()});
    }
    for (const Command* command : Commands()) {
        if (arguments[at] == command->name) {
            return RunCommand(
                *command,
                {arguments.begin() + static_cast<std::ptrdiff_t>(at) + 1, arguments.end()},
                verbose);
        }
    }
    return ReportUsageError("", "unknown command " + Quoted(arguments[at]));
}

}  // namespace

}  // namespace zoro

int main(int argc, char** argv) {
    try {
        // Skips argv[0] when present; with argc of 0 the vector is empty and Run reports that no
        // command was given.
        return zoro::Run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const std::exception& error) {
        // Any std::exception that escapes becomes a one-line failure with exit status 1.
        return zoro::ReportFailure("", error.what());
    }
}
