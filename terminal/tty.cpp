#include "terminal/tty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace mirald::terminal {
namespace {

constexpr std::string_view enter_screen = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view leave_screen = "\x1b[0m\x1b[?25h\x1b[?1049l";
// Presses, releases, the wheel and drags, reported in the SGR encoding;
// motion with no button held only when asked, since it takes the pointer
// from the terminal's own selection.
constexpr std::string_view mouse_buttons = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr std::string_view mouse_motion = "\x1b[?1003h";
constexpr std::string_view mouse_off = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
// The terminal's title stack: ours goes on top of the user's.
constexpr std::string_view title_push = "\x1b[22;0t";
constexpr std::string_view title_pop = "\x1b[23;0t";

constexpr int caught[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// After these the runner cannot go on: the terminal is given back and the
// signal does what it would have done.
constexpr int fatal[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGPIPE};

// The signal handler and exit() reach the terminal through these.
volatile std::sig_atomic_t signal_pipe = -1;
Tty* active = nullptr;

// What the fatal signals' handler writes and sets, kept as plain data
// ready before it may run: it calls nothing but write(2), tcsetattr(3)
// and raise(3), which are safe in a signal handler.
struct Restoring {
  char bytes[128];
  std::size_t size;
  int output_fd;
  int input_fd;
  termios modes;
};
Restoring restoring_now;
volatile std::sig_atomic_t armed = 0;

extern "C" void on_fatal_signal(int signo) {
  if (armed) {
    armed = 0;
    if (::write(restoring_now.output_fd, restoring_now.bytes, restoring_now.size) < 0) {
      // Nothing more can be done for a terminal that is gone.
    }
    tcsetattr(restoring_now.input_fd, TCSAFLUSH, &restoring_now.modes);
  }
  // SA_RESETHAND put the default action back: raised again, the signal
  // ends the process as it would have, core dump included.
  raise(signo);
}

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

Tty::Tty(int input_fd, int output_fd, Mouse mouse)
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
  struct sigaction fatal_action {};
  fatal_action.sa_handler = on_fatal_signal;
  sigemptyset(&fatal_action.sa_mask);
  fatal_action.sa_flags = SA_RESETHAND;
  for (int s : fatal) {
    struct sigaction old {};
    sigaction(s, &fatal_action, &old);
    saved_actions_.emplace_back(s, old);
  }
  static const bool registered = std::atexit(restore_at_exit) == 0;
  (void)registered;
  active = this;
  enter();
}

Tty::~Tty() {
  restore();
  armed = 0;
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
  entered_ = true;
  arm();
  tcsetattr(input_fd_, TCSADRAIN, &raw);
  std::string out(enter_screen);
  if (mouse_ != Mouse::off) out += mouse_buttons;
  if (mouse_ == Mouse::motion) out += mouse_motion;
  write(out);
}

std::string Tty::restoring() const {
  std::string out;
  if (mouse_ != Mouse::off) out += mouse_off;
  if (title_saved_) out += title_pop;
  out += leave_screen;
  return out;
}

void Tty::arm() const {
  armed = 0;
  const std::string out = restoring();
  restoring_now.size = std::min(out.size(), sizeof restoring_now.bytes);
  std::memcpy(restoring_now.bytes, out.data(), restoring_now.size);
  restoring_now.output_fd = output_fd_;
  restoring_now.input_fd = input_fd_;
  restoring_now.modes = saved_;
  armed = entered_ ? 1 : 0;
}

void Tty::restore() {
  if (!entered_) return;
  entered_ = false;
  armed = 0;
  write(restoring());
  title_saved_ = false;
  // Mouse reports still in flight would reach the shell as typing.
  tcsetattr(input_fd_, TCSAFLUSH, &saved_);
}

void Tty::set_title(std::string_view title) {
  if (!title_saved_) {
    write(title_push);
    title_saved_ = true;
    arm();
  }
  std::string out = "\x1b]2;";
  for (char c : title)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  out += '\x07';
  write(out);
}

void Tty::suspend() {
  restore();
  // SIGSTOP, which stops even a process that no job control will continue
  // (the kernel drops SIGTSTP there): kill -CONT brings it back.
  raise(SIGSTOP);
  enter();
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
