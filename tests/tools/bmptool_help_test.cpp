// `bmptool help [COMMAND]`: the same words as --help, for the tool and for each command of
// its table, and usage errors for what names none.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/program_runs.h"
#include "support/temp_dir.h"

namespace zoro {
namespace {

// Each test gets its own scratch folder, in which every run's output and error files are made and
// then removed.
class BmptoolHelp : public ::testing::Test {
  protected:
    // ZORO_BMPTOOL_COMMAND, set by the build, becomes argv[0]; RunProgram starts it with
    // posix_spawn, which does not search PATH, so it must be a full path.
    ProgramOutcome Run(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {ZORO_BMPTOOL_COMMAND};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunProgram(all, dir_.Path().string());
    }

    // The names of the commands in bmptool's table, as the build's documents see them.
    std::vector<std::string> CommandNames() {
        // Each line of `--commands` gives a name up to its first space; a line with no space is
        // kept whole, since find gives npos and substr(0, npos) takes the rest.
        const ProgramOutcome table = Run({"--commands"});
        EXPECT_EQ(table.status, 0);
        std::vector<std::string> names;
        std::istringstream lines(table.out);
        for (std::string line; std::getline(lines, line);) {
            names.push_back(line.substr(0, line.find(' ')));
        }
        return names;
    }

    TempDir dir_;
};

TEST_F(BmptoolHelp, HelpSaysWhatHelpOptionsSay) {
    const ProgramOutcome general = Run({"--help"});
    ASSERT_EQ(general.status, 0);
    EXPECT_NE(general.out.find("help [COMMAND]"), std::string::npos) << general.out;
    // Four spellings, with an option before or after `help` or `help` asked of itself, must print
    // exactly what --help prints and nothing on standard error.
    for (const std::vector<std::string>& same :
         {std::vector<std::string>{"help"}, {"help", "help"}, {"-v", "help"}, {"help", "--help"}}) {
        const ProgramOutcome outcome = Run(same);
        EXPECT_EQ(outcome.status, 0) << same.back();
        EXPECT_EQ(outcome.out, general.out) << same.back();
        EXPECT_EQ(outcome.err, "");
    }
    const std::vector<std::string> names = CommandNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const ProgramOutcome own = Run({name, "--help"});
        const ProgramOutcome asked = Run({"help", name});
        EXPECT_EQ(asked.status, 0);
        EXPECT_EQ(asked.err, "");
        EXPECT_EQ(asked.out, own.out);
        // rfind with position 0 only tests for a prefix: each command's help must begin with the
        // usage line of that very command.
        EXPECT_EQ(asked.out.rfind("Usage: bmptool " + name + " ", 0), 0u) << asked.out;
    }
}

TEST_F(BmptoolHelp, HelpOfNoCommandIsAUsageError) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"help", "nope"}, "bmptool help: unknown command 'nope'"},
        {{"help", "crop", "tile"}, "bmptool help: expected [COMMAND], got 2 arguments"},
        {{"help", "--bogus"}, "bmptool help: unknown option '--bogus'"},
    };
    // Each usage error exits with 2, prints nothing on standard output, and starts standard error
    // with its message.
    for (const auto& c : cases) {
        const ProgramOutcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.message;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind(c.message, 0), 0u) << outcome.err;
    }
}

}  // namespace
}  // namespace zoro
