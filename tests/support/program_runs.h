// A program run as people and scripts run it: its exit status, and what it printed on its
// output and its errors, caught in files.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace zoro {

struct ProgramOutcome {
    int status = -1;  // -1: it could not be started, or did not exit
    std::string out;
    std::string err;
};

// Runs the program `all[0]` names (a full path) with the rest as its arguments, its output
// caught in `folder`, and the file `input`, if named, as its standard input.
inline ProgramOutcome RunProgram(std::vector<std::string> all, const std::string& folder,
                                 const std::string& input = "") {
    const std::string out = folder + "/program-out.txt";
    const std::string err = folder + "/program-err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!input.empty()) {
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    }
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    ProgramOutcome outcome;
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
        waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        outcome.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    for (auto [file, text] : {std::pair{&out, &outcome.out}, std::pair{&err, &outcome.err}}) {
        const std::vector<std::uint8_t> bytes = ReadBytes(*file);
        text->assign(bytes.begin(), bytes.end());
        std::filesystem::remove(*file);
    }
    return outcome;
}

}  // namespace zoro
