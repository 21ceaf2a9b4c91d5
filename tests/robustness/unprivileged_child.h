// Checks that need a user without root's powers, who passes no permission test by right.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace zoro {

constexpr uid_t kNobody = 65534;  // user nobody, and its group nogroup
constexpr int kCannotTest = 77;

// Runs `checks` in a child process, as user nobody when we are root, member of its own group
// and of `groups` only. The child's exit code is what `checks` returned (the number of the
// first check that failed, 0 when all held), kCannotTest when it could not take the
// unprivileged user or reach `folder`; the child never returns into the test runner.
template <typename Checks>
int InUnprivilegedChild(const std::filesystem::path& folder, Checks checks,
                        const std::vector<gid_t>& groups = {}) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(groups.size(), groups.data()) != 0 ||
                                 ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(kCannotTest);
        }
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            ::_exit(kCannotTest);  // the test folder lies beyond the user's reach
        }
        int failed = -2;
        try {
            failed = checks();
        } catch (...) {
        }
        ::_exit(failed);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace zoro
