#include "terminal/runner.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

#include "terminal/colour_depth.h"
#include "terminal/input_delivery.h"
#include "terminal/input_parser.h"
#include "terminal/screen_painter.h"
#include "terminal/tty.h"

namespace mirald {
namespace {

using terminal::Frame;
using terminal::InputEvent;
using Clock = std::chrono::steady_clock;

// Small enough that Ctrl-\ and signals are seen within milliseconds even
// when the copy never waits for input.
constexpr std::uint64_t slice_blocks = 100'000;
// And a bound in time, so that the terminal is looked at often whatever
// the program does.
constexpr auto slice_time = std::chrono::milliseconds(20);
// A lone ESC is the Esc key when nothing follows it within this time.
constexpr auto escape_wait = std::chrono::milliseconds(50);

bool blank(const Frame& f) {
  for (std::size_t i = 0; i < f.cells.size(); i += 2)
    if ((f.cells[i] != ' ' && f.cells[i] != 0) || f.cells[i + 1] != f.cells[1]) return false;
  return true;
}

class Session {
 public:
  Session(Pc& pc, terminal::Tty& tty, const TerminalOptions& options,
          const std::function<void()>& on_waiting)
      : pc_(pc), tty_(tty), on_waiting_(on_waiting) {
    style_.depth = terminal::colour_count_from_environment() >= 16 ? terminal::ColourDepth::sixteen
                                                                   : terminal::ColourDepth::eight;
    style_.bright_background = options.bright_background;
  }

  int run();

 private:
  void check_size();
  void refresh();
  // Reads what the terminal and the signals have, waiting up to
  // `timeout_ms` (-1: until something comes). An exit status when the
  // runner must end.
  std::optional<int> pump(int timeout_ms);
  int escape_timeout() const;
  // One event to the program at a time, so that each poll of the program
  // sees what the user did in order (a click, then a key); false when none
  // changed anything.
  bool deliver_one();
  // Blocks until an event reaches the program.
  std::optional<int> wait_and_deliver();
  int finish();

  Pc& pc_;
  terminal::Tty& tty_;
  const std::function<void()>& on_waiting_;
  terminal::PaintStyle style_;
  terminal::InputParser parser_;
  terminal::InputDelivery delivery_;
  std::deque<InputEvent> queue_;
  std::optional<Frame> shown_;
  bool too_small_ = false;
  Clock::time_point last_byte_;
};

int Session::run() {
  check_size();
  for (;;) {
    while (too_small_)
      if (auto status = pump(escape_timeout())) return *status;
    const Stop stop = pc_.run(slice_blocks, slice_time);
    refresh();
    switch (stop) {
      case Stop::ended:
        return finish();
      case Stop::crashed:
        tty_.restore();
        std::fprintf(stderr, "mirald: %s\n", pc_.crash_message().c_str());
        return 2;
      case Stop::waiting:
        on_waiting_();
        if (auto status = wait_and_deliver()) return *status;
        break;
      case Stop::slice:
        // A copy busy at its own pace (printing, say) still reads its keys
        // from the buffer: it is fed as it goes, without waiting for it.
        if (auto status = pump(0)) return *status;
        deliver_one();
        break;
    }
  }
}

bool Session::deliver_one() {
  while (!too_small_ && !queue_.empty()) {
    const InputEvent event = queue_.front();
    queue_.pop_front();
    if (delivery_.deliver(event, pc_.keyboard(), pc_.mouse())) return true;
  }
  return false;
}

std::optional<int> Session::wait_and_deliver() {
  while (!deliver_one())
    if (auto status = pump(escape_timeout())) return status;
  return std::nullopt;
}

int Session::escape_timeout() const {
  if (!parser_.pending()) return -1;
  const auto left = escape_wait - (Clock::now() - last_byte_);
  return std::max<int>(
      0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

std::optional<int> Session::pump(int timeout_ms) {
  pollfd fds[2] = {{tty_.input_fd(), POLLIN, 0}, {tty_.signal_fd(), POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) < 0) return std::nullopt;
  if (fds[1].revents & POLLIN) {
    for (int signo : tty_.take_signals()) {
      switch (signo) {
        case SIGWINCH:
          check_size();
          break;
        case SIGTSTP:
          tty_.restore();
          raise(SIGSTOP);
          [[fallthrough]];
        case SIGCONT:
          tty_.enter();
          shown_.reset();
          check_size();
          break;
        default:
          return 128 + signo;
      }
    }
    refresh();
  }
  std::vector<InputEvent> events;
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    std::uint8_t buffer[4096];
    const ssize_t n = read(tty_.input_fd(), buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return 0;  // the terminal hung up
    if (n > 0) {
      parser_.feed({buffer, static_cast<std::size_t>(n)}, events);
      last_byte_ = Clock::now();
    }
  }
  if (parser_.pending() && Clock::now() - last_byte_ >= escape_wait) parser_.flush(events);
  for (const auto& e : events) {
    if (std::holds_alternative<terminal::QuitEvent>(e)) return 0;
    // What is typed while the screen cannot be seen is not the user's intent.
    if (!too_small_) queue_.push_back(e);
  }
  return std::nullopt;
}

void Session::check_size() {
  const auto size = tty_.size();
  const bool small = size.rows < Video::rows || size.columns < Video::columns;
  shown_.reset();
  too_small_ = small;
  if (!small) return;
  std::string message = "The terminal is " + std::to_string(size.columns) + "x" +
                        std::to_string(size.rows) + "; mirald needs 80x25. Enlarge it, or " +
                        "press Ctrl-\\ to quit.";
  message.resize(std::min<std::size_t>(message.size(), static_cast<std::size_t>(size.columns)));
  tty_.write("\x1b[0m\x1b[?25l\x1b[H\x1b[2J" + message);
}

void Session::refresh() {
  if (too_small_) return;
  style_.mono = pc_.video().mode() == 7;
  const Frame frame = pc_.video().frame();
  if (shown_ && *shown_ == frame) return;
  tty_.write(terminal::paint(shown_ ? &*shown_ : nullptr, frame, style_));
  shown_ = frame;
}

int Session::finish() {
  tty_.restore();
  // As DOS leaves it: the last screen stays for the shell's prompt.
  const Frame frame = pc_.video().frame();
  if (!blank(frame)) tty_.write(terminal::leave_on_screen(frame, style_));
  return 0;
}

}  // namespace

int run_in_terminal(Pc& pc, const TerminalOptions& options,
                    const std::function<void()>& on_waiting) {
  std::optional<terminal::Tty> tty;
  try {
    tty.emplace(options.input_fd, options.output_fd, options.mouse);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mirald: %s\n", e.what());
    return 2;
  }
  return Session(pc, *tty, options, on_waiting).run();
}

}  // namespace mirald
