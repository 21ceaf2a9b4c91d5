/*
 * Builds the text of a bash completion function from the command table: Branch turns each command
 * into one case arm, and BashCompletion splices those arms, the command names and a fixed shell
 * body together. When completing, the function takes the first word after the program that does
 * not start with '-' as the command. It then offers option words, command names after 'help', or
 * 'contract' and 'full' after --reading. Any other position gets no reply, so bash's default file
 * completion takes over.
 */
#include "tools/bash_completion.h"

#include "tools/tool_help.h"

namespace zoro {

namespace {

// The script's branch for a command: the words it completes, and those of its options that
// take a value, after which a file or a number comes.
std::string Branch(const Command& command) {
    std::string words;
    std::string values;
    for (const OptionRule& option : CommandOptions(command)) {
        words += (words.empty() ? "" : " ") + std::string(option.name);
        // Each value-taking name gets a leading space, e.g. ' --depth', so the script's test of "
        // $values " against " $previous " matches whole words only.
        values += option.takesValue ? " " + std::string(option.name) : "";
    }
    for (const std::string_view common : kCommonOptions) {
        words += " " + std::string(common);
    }
    return "        " + std::string(command.name) + ") words='" + words + "' values='" + values +
           "' ;;\n";
}

}  // namespace

std::string BashCompletion() {
    std::string names;
    std::string branches;
    for (const Command* command : Commands()) {
        names += std::string(command->name) + " ";
        branches += Branch(*command);
    }
    names += "help";
    return R"(# bash completion for bmptool, made by 'bmptool --bash-completion' from its commands.
_bmptool() {
    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
    local command='' at words='' values=''
    for ((at = 1; at < COMP_CWORD; at++)); do
        if [[ ${COMP_WORDS[at]} != -* ]]; then
            command=${COMP_WORDS[at]}
            break
        fi
    done
    case $command in
        '') words='-v --verbose -h --help --version )" +
           names + R"(' ;;
        help) ((COMP_CWORD == at + 1)) && words=')" +
           names + R"(' ;;
)" + branches +
           R"(    esac
    COMPREPLY=()
    if [[ " $values " == *" $previous "* ]]; then
        if [[ $previous == --reading ]]; then
            mapfile -t COMPREPLY < <(compgen -W 'contract full' -- "$current")
        fi
    elif [[ -z $command || $command == help || $current == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$words" -- "$current")
    fi
}
complete -o bashdefault -o default -F _bmptool bmptool
)";
}

}  // namespace zoro
