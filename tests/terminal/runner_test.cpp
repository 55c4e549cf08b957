// run_in_terminal on tiny hand-made programs, through a pseudo-terminal.
#include "terminal/runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/pc.h"

namespace mirald::test {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal of 80 x 25 whose output is collected as it comes.
class Pty {
 public:
  Pty() {
    winsize size{25, 80, 0, 0};
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    tcgetattr(slave_, &modes_);
    reader_ = std::thread([this] {
      char buffer[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  ~Pty() {
    stop_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }

  int slave() const { return slave_; }
  void type(const std::string& bytes) const {
    EXPECT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string output() {
    std::lock_guard lock(mutex_);
    return output_;
  }
  // Waits for `needle` in the output, after the last `after` when given:
  // the reader thread may still be catching up with the runner's bytes.
  bool wait_for(const std::string& needle, const std::string& after = "") {
    for (int i = 0; i < 500; ++i) {
      const std::string out = output();
      const auto from = after.empty() ? 0 : out.rfind(after);
      if (from != std::string::npos && out.find(needle, from) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  bool modes_as_at_start() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_lflag == modes_.c_lflag && now.c_iflag == modes_.c_iflag &&
           now.c_oflag == modes_.c_oflag && now.c_cflag == modes_.c_cflag;
  }

 private:
  int master_ = -1, slave_ = -1;
  termios modes_{};
  std::atomic<bool> stop_ = false;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

class Runner : public testing::Test {
 protected:
  // The colours that the expectations name are those of a 16-colour terminal.
  void SetUp() override {
    for (const char* name : {"TERM", "COLORTERM"})
      if (const char* v = std::getenv(name)) saved_env_.emplace_back(name, v);
    setenv("TERM", "xterm-16color", 1);
    unsetenv("COLORTERM");
  }
  void TearDown() override {
    // A runner left running by a failed expectation is told to quit.
    if (result_.valid() && result_.wait_for(0s) != std::future_status::ready) pty_.type("\x1c");
    if (result_.valid()) result_.wait_for(10s);
    unsetenv("TERM");
    for (const auto& [name, value] : saved_env_) setenv(name.c_str(), value.c_str(), 1);
  }

  // Starts the program in the runner on its own thread.
  void start(std::vector<std::uint8_t> image) {
    pc_ = std::make_unique<Pc>(image, PcOptions{});
    TerminalOptions options;
    options.input_fd = options.output_fd = pty_.slave();
    result_ = std::async(std::launch::async, [this, options] {
      return run_in_terminal(*pc_, options, [this] { ++waits_; });
    });
  }
  // The runner's exit status, or -1 when it is still running after a while.
  int status() {
    if (result_.wait_for(10s) != std::future_status::ready) return -1;
    return result_.get();
  }

  Pty pty_;
  std::unique_ptr<Pc> pc_;
  std::future<int> result_;
  std::atomic<int> waits_ = 0;
  std::vector<std::pair<std::string, std::string>> saved_env_;
};

// mov ax, 0B800h; mov es, ax; mov word [es:0], 4E41h ('A' yellow on red);
// mov ah, 0; int 16h (wait for a key); int 20h.
const std::vector<std::uint8_t> show_a_then_wait = {0xB8, 0x00, 0xB8, 0x8E, 0xC0, 0x26,
                                                    0xC7, 0x06, 0x00, 0x00, 0x41, 0x4E,
                                                    0xB4, 0x00, 0xCD, 0x16, 0xCD, 0x20};

TEST_F(Runner, ShowsTheScreenAndEndsWhenTheProgramDoes) {
  start(show_a_then_wait);
  ASSERT_TRUE(pty_.wait_for("\x1b[0;93;41mA")) << pty_.output();
  EXPECT_GE(waits_, 1);
  pty_.type("x");
  EXPECT_EQ(status(), 0);
  EXPECT_TRUE(pty_.modes_as_at_start());
  // The last screen is left on the normal screen, after the alternate one.
  EXPECT_TRUE(pty_.wait_for("\x1b[0;93;41mA", "\x1b[?1049l")) << pty_.output();
}

TEST_F(Runner, CtrlBackslashEndsACopyThatNeverWaits) {
  start({0xEB, 0xFE});  // jmp $
  ASSERT_TRUE(pty_.wait_for("\x1b[?1049h"));
  pty_.type("\x1c");
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(waits_, 0);
  EXPECT_TRUE(pty_.modes_as_at_start());
  EXPECT_TRUE(pty_.wait_for("\x1b[?1049l"));
}

TEST_F(Runner, CtrlBackslashEndsAWaitingCopy) {
  start(show_a_then_wait);
  ASSERT_TRUE(pty_.wait_for("A"));
  pty_.type("\x1c");
  EXPECT_EQ(status(), 0);
  EXPECT_TRUE(pty_.modes_as_at_start());
}

TEST_F(Runner, BareEscapeReachesTheProgramAfterAPause) {
  start(show_a_then_wait);
  ASSERT_TRUE(pty_.wait_for("A"));
  pty_.type("\x1b");
  EXPECT_EQ(status(), 0);
}

TEST_F(Runner, CrashRestoresTheTerminalAndTells) {
  testing::internal::CaptureStderr();
  start({0x0F, 0x0B});  // ud2
  const int s = status();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(s, 2);
  EXPECT_NE(err.find("crashed"), std::string::npos) << err;
  EXPECT_TRUE(pty_.modes_as_at_start());
}

TEST(RunnerErrors, InputThatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Pc pc(std::vector<std::uint8_t>{0xCD, 0x20}, PcOptions{});
  TerminalOptions options;
  options.input_fd = fds[0];
  options.output_fd = fds[1];
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_in_terminal(pc, options, [] {}), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("not a terminal"), std::string::npos);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace mirald::test
