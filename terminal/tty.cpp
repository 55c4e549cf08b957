#include "terminal/tty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace mirald::terminal {
namespace {

constexpr std::string_view enter_screen = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view leave_screen = "\x1b[0m\x1b[?25h\x1b[?1049l";
// Button presses, drags and any motion, reported in the SGR encoding.
constexpr std::string_view mouse_on = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view mouse_off = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

constexpr int caught[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The signal handler and exit() reach the terminal through these.
volatile std::sig_atomic_t signal_pipe = -1;
Tty* active = nullptr;

extern "C" void on_signal(int signo) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signo);
  if (signal_pipe >= 0 && ::write(signal_pipe, &byte, 1) < 0) {
    // A full pipe already holds enough to wake the runner.
  }
  errno = saved_errno;
}

extern "C" void restore_at_exit() {
  if (active) active->restore();
}

}  // namespace

Tty::Tty(int input_fd, int output_fd, bool mouse)
    : input_fd_(input_fd), output_fd_(output_fd), mouse_(mouse) {
  if (!isatty(input_fd_) || tcgetattr(input_fd_, &saved_) != 0)
    throw std::runtime_error("the input is not a terminal");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  signal_read_ = fds[0];
  signal_write_ = fds[1];
  signal_pipe = signal_write_;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : caught) {
    struct sigaction old {};
    sigaction(s, &action, &old);
    saved_actions_.emplace_back(s, old);
  }
  static const bool registered = std::atexit(restore_at_exit) == 0;
  (void)registered;
  active = this;
  enter();
}

Tty::~Tty() {
  restore();
  active = nullptr;
  for (const auto& [s, old] : saved_actions_) sigaction(s, &old, nullptr);
  signal_pipe = -1;
  close(signal_read_);
  close(signal_write_);
}

void Tty::enter() {
  termios raw = saved_;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(input_fd_, TCSADRAIN, &raw);
  std::string out(enter_screen);
  if (mouse_) out += mouse_on;
  write(out);
  entered_ = true;
}

void Tty::restore() {
  if (!entered_) return;
  entered_ = false;
  std::string out;
  if (mouse_) out += mouse_off;
  out += leave_screen;
  write(out);
  // Mouse reports still in flight would reach the shell as typing.
  tcsetattr(input_fd_, TCSAFLUSH, &saved_);
}

Tty::Size Tty::size() const {
  winsize w{};
  if (ioctl(output_fd_, TIOCGWINSZ, &w) != 0 && ioctl(input_fd_, TIOCGWINSZ, &w) != 0)
    return {1 << 16, 1 << 16};
  if (w.ws_row == 0 || w.ws_col == 0) return {1 << 16, 1 << 16};
  return {w.ws_row, w.ws_col};
}

bool Tty::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = ::write(output_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::vector<int> Tty::take_signals() const {
  std::vector<int> out;
  unsigned char buffer[64];
  ssize_t n;
  while ((n = read(signal_read_, buffer, sizeof buffer)) > 0)
    out.insert(out.end(), buffer, buffer + n);
  return out;
}

}  // namespace mirald::terminal
