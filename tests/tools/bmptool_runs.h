// bmptool run as a program for the tests: its exit status and what it printed, and the
// checks that most of them make.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/program_runs.h"
#include "support/temp_dir.h"

namespace zoro {
namespace {

using Outcome = ProgramOutcome;

class BmptoolTest : public ::testing::Test {
  protected:
    // Runs bmptool with `arguments`, its output and errors caught in files; under the
    // emulator when the build is for another processor.
    Outcome Run(const std::vector<std::string>& arguments, const std::string& input = "") {
        std::vector<std::string> all = {ZORO_BMPTOOL_COMMAND};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunProgram(all, input);
    }

    // Runs the program `all[0]` names (a full path) with the rest as its arguments, and
    // the file `input`, if named, as its standard input.
    Outcome RunProgram(std::vector<std::string> all, const std::string& input = "") {
        return zoro::RunProgram(std::move(all), dir_.Path().string(), input);
    }

    // A failure: the given status and one line on standard error that says `reason`.
    static void ExpectFailure(const Outcome& outcome, int status, const std::string& reason) {
        EXPECT_EQ(outcome.status, status);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(reason), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    }

    static void ExpectSilentSuccess(const Outcome& outcome) {
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "");
    }

    TempDir dir_;
    const std::string source_ = dir_.File("source.bmp");
    const std::string output_ = dir_.File("output.bmp");
};

}  // namespace
}  // namespace zoro
