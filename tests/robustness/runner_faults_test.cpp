// The terminal runner when the copy misbehaves: a copy that never waits is
// still left with Ctrl-\ or ended by a signal, and a copy that crashes ends
// the runner with the crash on stderr. Each time the terminal is given back
// as it was: the same stty modes, the main screen, no mouse reporting and
// the cursor shown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "program/core/image_layout.h"
#include "tests/robustness/fault_copy.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/terminal/tmux_session.h"

namespace mirald::test {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Makes the handler of a scan code start with `code`.
void patch_handler(Bytes& copy, std::uint8_t scan, const Bytes& code) {
  for (int i = 0; i < copy[image::scan_key_count]; ++i) {
    if (copy[image::scan_keys + i] != scan) continue;
    const std::size_t entry = image::scan_handlers + 2 * i;
    const std::size_t handler = (copy[entry] | copy[entry + 1] << 8) - image::load_offset;
    std::copy(code.begin(), code.end(), copy.begin() + static_cast<std::ptrdiff_t>(handler));
    return;
  }
  FAIL() << "no handler for scan code " << int(scan);
}

class RunnerFault : public testing::Test {
 protected:
  void SetUp() override {
    if (run_process({"tmux", "-V"}).status != 0) GTEST_SKIP() << "tmux is not installed";
  }

  // Runs `mirald COPY.COM` in an 80x25 pane; the shell around it records
  // the terminal's modes before and after, and the exit status.
  void start(const Bytes& copy) {
    write_file(dir_.path() / "COPY.COM", copy);
    const std::string script =
        "stty -a > stty.before; printf 'SHELL BEFORE\\n'; TERM=xterm-256color '" MIRALD_BINARY
        "' COPY.COM; echo \"EXIT=$?\"; stty -a > stty.after; exec sleep 600";
    tmux_ = std::make_unique<TmuxSession>(dir_.path(), 80, 25, script);
  }

  // The runner holds the terminal: raw mode and the alternate screen.
  bool runner_holds_the_terminal() const {
    return tmux_->wait_until(
        [&](const std::string&) { return tmux_->format("#{alternate_on}") == "1"; }, 10s);
  }

  int runner_pid() const {
    const auto children = tmux_->children();
    return children.empty() ? -1 : children.front();
  }

  void expect_ended_cleanly(const std::string& status) {
    ASSERT_TRUE(tmux_->wait_for("EXIT=", 20s)) << tmux_->text();
    EXPECT_THAT(tmux_->text(), testing::HasSubstr("EXIT=" + status));
    ASSERT_TRUE(tmux_->wait_until(
        [&](const std::string&) { return !slurp(dir_.path() / "stty.after").empty(); }));
    EXPECT_EQ(slurp(dir_.path() / "stty.after"), slurp(dir_.path() / "stty.before"));
    EXPECT_EQ(tmux_->format("#{alternate_on}"), "0");
    EXPECT_EQ(tmux_->format("#{mouse_any_flag}#{mouse_sgr_flag}"), "00");
    EXPECT_EQ(tmux_->format("#{cursor_flag}"), "1");
    EXPECT_THAT(tmux_->text(), testing::HasSubstr("SHELL BEFORE"));
  }

  TempDir dir_;
  std::unique_ptr<TmuxSession> tmux_;
};

Bytes looping_copy() {
  Bytes copy = small_copy();
  patch_start(copy, Bytes{0xEB, 0xFE});
  return copy;
}

struct Leave {
  const char* name;
  int signo;  // 0: Ctrl-\ typed
};

const Leave leaves[] = {
    {"ctrl_backslash", 0},
    {"sigterm", SIGTERM},
    {"sighup", SIGHUP},
    {"sigint", SIGINT},
};

class Leaving : public RunnerFault, public testing::WithParamInterface<Leave> {
 protected:
  void leave(const Leave& how) {
    if (how.signo == 0) {
      tmux_->keys({"C-\\"});
    } else {
      const int pid = runner_pid();
      ASSERT_GT(pid, 0);
      ASSERT_EQ(kill(pid, how.signo), 0);
    }
    expect_ended_cleanly(how.signo == 0 ? "0" : std::to_string(128 + how.signo));
  }
};

class LoopingCopy : public Leaving {};

TEST_P(LoopingCopy, CanAlwaysBeLeft) {
  start(looping_copy());
  ASSERT_TRUE(runner_holds_the_terminal()) << tmux_->text();
  leave(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Ways, LoopingCopy, testing::ValuesIn(leaves), case_name);

class OpenWindow : public Leaving {};

// Left while the help window holds the copy in its wait.
TEST_P(OpenWindow, GivesTheTerminalBack) {
  start(small_copy());
  ASSERT_TRUE(tmux_->wait_for("ESC=Sortie F1=Aide")) << tmux_->text();
  tmux_->keys({"F1"});
  ASSERT_TRUE(tmux_->wait_for("AIDE")) << tmux_->text();
  leave(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Ways, OpenWindow, testing::ValuesIn(leaves), case_name);

struct Crash {
  const char* name;
  Bytes code;
  bool on_f1;  // in the F1 handler, once the screen is up; else at the start
  const char* message;
};

const Crash crashes[] = {
    {"invalid_opcode_at_start",
     {0x0F, 0x0B},
     false,
     "mirald run: the program crashed: invalid instruction at 1000:"},
    {"jump_past_the_image_at_start",
     {0xE9, 0x00, 0x80},
     false,
     "mirald run: the program crashed: the code ran past the end of its 64 KB segment"},
    {"invalid_opcode_on_f1",
     {0x0F, 0x0B},
     true,
     "mirald run: the program crashed: invalid instruction at 1000:"},
    {"far_jump_into_the_screen_on_f1",
     {0xEA, 0x00, 0x00, 0x00, 0xB8},
     true,
     "mirald run: the program crashed: "},
    // Faults of the CPU engine itself, which runs in a child process.
    {"engine_abort_at_start",
     {0xFF, 0xDA},
     false,
     "mirald run: the copy crashed the emulated CPU: SIGABRT at 1000:"},
    {"engine_abort_on_f1",
     {0xFF, 0xEA},
     true,
     "mirald run: the copy crashed the emulated CPU: SIGABRT at 1000:"},
    {"engine_fault_on_f1",
     {0x66, 0xB8, 0x03, 0x00, 0x00, 0x00, 0x0F, 0x23, 0xF8},
     true,
     "mirald run: the copy "},
};

class CrashingCopy : public RunnerFault, public testing::WithParamInterface<Crash> {};

TEST_P(CrashingCopy, EndsTheRunnerWithTheCrash) {
  const Crash& c = GetParam();
  Bytes copy = small_copy();
  if (c.on_f1) {
    patch_handler(copy, 0x3B, c.code);
  } else {
    patch_start(copy, c.code);
  }
  start(copy);
  if (c.on_f1) {
    ASSERT_TRUE(tmux_->wait_for("ESC=Sortie F1=Aide")) << tmux_->text();
    tmux_->keys({"F1"});
  }
  expect_ended_cleanly("2");
  EXPECT_THAT(tmux_->text(), testing::HasSubstr(c.message));
}

INSTANTIATE_TEST_SUITE_P(Copies, CrashingCopy, testing::ValuesIn(crashes), case_name);

// Said once the terminal is the shell's again, each function once.
TEST_F(RunnerFault, NamesTheMissingFunctionsAfterLeaving) {
  Bytes copy = small_copy();
  patch_start(copy, missing_calls_then_exit());
  start(copy);
  expect_ended_cleanly("0");
  const std::string text = tmux_->text();
  const std::string report = missing_calls_report("mirald run");
  std::size_t from = 0;
  for (std::size_t end; (end = report.find('\n', from)) != std::string::npos; from = end + 1) {
    const std::string line = report.substr(from, end - from);
    // The pane wraps lines at 80 columns: look for the start of each.
    const std::string head = line.substr(0, 60);
    const std::size_t at = text.find(head);
    EXPECT_NE(at, std::string::npos) << head << "\n" << text;
    EXPECT_EQ(text.find(head, at + 1), std::string::npos) << head;
  }
}

}  // namespace
}  // namespace mirald::test
