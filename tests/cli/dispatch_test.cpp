// The `mirald` executable itself: which command a command line reaches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace mirald::test {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome run_mirald(const std::vector<std::string>& args) {
  TempDir dir;
  const std::string out = (dir / "out").string(), err = (dir / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0644);
  std::vector<std::string> words = {MIRALD_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  Outcome outcome;
  if (posix_spawn(&pid, MIRALD_PATH, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = TempDir::read(out);
  outcome.err = TempDir::read(err);
  return outcome;
}

struct DispatchCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* out_start;  // "" when stdout must stay empty
  const char* err_start;  // likewise for stderr
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, ReachesTheRightCommand) {
  const DispatchCase& c = GetParam();
  Outcome r = run_mirald(c.args);
  EXPECT_EQ(r.status, c.status) << r.err;
  if (*c.out_start)
    EXPECT_TRUE(r.out.starts_with(c.out_start)) << r.out;
  else
    EXPECT_EQ(r.out, "");
  if (*c.err_start)
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
  else
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Dispatch,
    ::testing::Values(
        DispatchCase{"LongHelp", {"--help"}, 0, "usage: mirald make", ""},
        DispatchCase{"ShortHelp", {"-h"}, 0, "usage: mirald make", ""},
        DispatchCase{"HelpWord", {"help"}, 0, "usage: mirald make", ""},
        DispatchCase{"Nothing", {}, 2, "", "usage: mirald make"},
        DispatchCase{"Unknown", {"frob"}, 2, "", "mirald: unknown command 'frob'\nusage:"},
        DispatchCase{"UnknownOption", {"--frob"}, 2, "", "mirald run: unknown option '--frob'"},
        DispatchCase{"OptionBeforeTheCopy",
                     {"--mono", "NOSUCH.COM"},
                     2,
                     "",
                     "mirald run: cannot read NOSUCH.COM: No such file or directory"},
        DispatchCase{"ShotHelp", {"shot", "--help"}, 0, "usage: mirald shot", ""},
        DispatchCase{"RunHelp", {"run", "--help"}, 0, "usage: mirald [run]", ""},
        DispatchCase{"Shot",
                     {"shot", "/no/such/X.COM"},
                     2,
                     "",
                     "mirald shot: cannot read /no/such/X.COM: No such file or directory"},
        DispatchCase{"Run",
                     {"run", "/no/such/X.COM"},
                     2,
                     "",
                     "mirald run: cannot read /no/such/X.COM: No such file or directory"},
        DispatchCase{"CopyAlone",
                     {"X.COM", "--mono"},
                     2,
                     "",
                     "mirald run: cannot read X.COM: No such file or directory"},
        // Every command that reads a copy says the same of a file it cannot read.
        DispatchCase{"InfoOfADirectory",
                     {"info", "/"},
                     2,
                     "",
                     "mirald info: cannot read /: Is a directory\n"},
        DispatchCase{"ShotOfADirectory",
                     {"shot", "/"},
                     2,
                     "",
                     "mirald shot: cannot read /: Is a directory\n"},
        DispatchCase{
            "RunOfADirectory", {"run", "/"}, 2, "", "mirald run: cannot read /: Is a directory\n"},
        DispatchCase{"TextOfADirectory",
                     {"text", "/"},
                     2,
                     "",
                     "mirald text: cannot read /: Is a directory\n"},
        DispatchCase{"InfoHelp", {"info", "--help"}, 0, "usage: mirald info", ""},
        DispatchCase{"MakeHelp", {"make", "--help"}, 0, "usage: mirald make", ""},
        DispatchCase{"Version", {"--version"}, 0, "mirald 2.01\n", ""},
        DispatchCase{"ShortVersion", {"-V"}, 0, "mirald 2.01\n", ""},
        DispatchCase{"RunBadColours",
                     {"run", "X.COM", "--colours", "8"},
                     2,
                     "",
                     "mirald run: unknown colour depth '8' (auto, none, 16, 256 or truecolor)"},
        DispatchCase{"TextHelp", {"text", "--help"}, 0, "usage: mirald text", ""},
        DispatchCase{"RunBadOption",
                     {"run", "X.COM", "--keys", "a"},
                     2,
                     "",
                     "mirald run: unknown option '--keys'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirald::test
