/*
 * Builds the help from each Command's table entry together with the parts every command shares,
 * and runs `bmptool help`. The synopsis, the help text and the option list each add the shared
 * --reading part in this one place, so no command's own table has to repeat it. RunHelp prints
 * either the general help or one command's help.
 */
#include "tools/tool_help.h"

#include <cstdio>

namespace zoro {

std::string CommandSynopsis(const Command& command) {
    return "bmptool " + std::string(command.name) + " " + std::string(command.arguments) + " " +
           std::string(kReadingSynopsis) + " " + std::string(command.options);
}

std::string CommandHelp(const Command& command) {
    return command.help + std::string(kReadingHelp);
}

std::vector<OptionRule> CommandOptions(const Command& command) {
    std::vector<OptionRule> options = command.accepted;
    options.push_back(kReadingOption);
    return options;
}

void PrintToolHelp() {
    std::printf("Usage: bmptool [-v] COMMAND ARGUMENTS...\n\n%s\n%s\nOptions:\n%s\n%s\n%s",
                std::string(kToolPurpose).c_str(), std::string(kToolCommands).c_str(),
                std::string(kToolOptions).c_str(), std::string(kToolReading).c_str(),
                std::string(kExitStatus).c_str());
}

void PrintCommandHelp(const Command& command) {
    std::printf("Usage: %s\n\n%s", CommandSynopsis(command).c_str(), CommandHelp(command).c_str());
}

int RunHelp(const std::vector<std::string>& arguments) {
    std::vector<std::string> names;
    for (const std::string& argument : arguments) {
        // Any other word that begins with '-' is an unknown option. -h and --help are accepted and
        // ignored, and an empty argument is kept as a name, which later fails as an unknown
        // command.
        if (argument != "-h" && argument != "--help" && !argument.empty() && argument[0] == '-') {
            return ReportUsageError("help", "unknown option " + Quoted(argument));
        }
        if (argument != "-h" && argument != "--help") {
            names.push_back(argument);
        }
    }
    if (names.size() > 1) {
        return ReportUsageError(
            "help", "expected [COMMAND], got " + std::to_string(names.size()) + " arguments");
    }
    // No name, or the name help itself, prints the general help rather than a command's own.
    if (names.empty() || names[0] == "help") {
        PrintToolHelp();
        return kExitSuccess;
    }
    // Commands are matched by exact name, so the case must agree; a name that matches no command
    // is a usage error.
    for (const Command* command : Commands()) {
        if (command->name == names[0]) {
            PrintCommandHelp(*command);
            return kExitSuccess;
        }
    }
    return ReportUsageError("help", "unknown command " + Quoted(names[0]));
}

}  // namespace zoro
