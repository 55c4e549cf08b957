#include "terminal/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

#include "terminal/colour_depth.h"
#include "terminal/input_delivery.h"
#include "terminal/input_parser.h"
#include "terminal/palette_query.h"
#include "terminal/screen_painter.h"
#include "terminal/size_notice.h"
#include "terminal/tty.h"
#include "text/cp437.h"
#include "text/utf8.h"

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
// How long the terminal has to answer the palette query; one that answers
// nothing (no VT100 of any kind) is taken at its TERM's word after it.
constexpr auto palette_wait = std::chrono::milliseconds(300);
// A copy that has not waited for input this long is said to be busy.
constexpr auto busy_after = std::chrono::seconds(2);
constexpr std::string_view busy_notice = " The copy is busy; Ctrl-\\ leaves ";

// The glyphs of a row, without the blanks around them.
std::string row_text(const Frame& f, int row) {
  std::string out;
  std::size_t blanks = 0;
  for (int c = 0; c < Video::columns; ++c) {
    const std::uint8_t ch = f.cells[static_cast<std::size_t>((row * Video::columns + c) * 2)];
    if (ch == ' ' || ch == 0) {
      ++blanks;
      continue;
    }
    if (!out.empty()) out.append(blanks, ' ');
    blanks = 0;
    utf8::append(out, cp437::glyph(ch));
  }
  return out;
}

bool blank(const Frame& f) {
  for (std::size_t i = 0; i < f.cells.size(); i += 2)
    if ((f.cells[i] != ' ' && f.cells[i] != 0) || f.cells[i + 1] != f.cells[1]) return false;
  return true;
}

class Session {
 public:
  Session(Machine& pc, terminal::Tty& tty, const TerminalOptions& options,
          const std::function<void()>& on_waiting)
      : pc_(pc),
        tty_(tty),
        on_waiting_(on_waiting),
        command_(options.command),
        on_key_(options.on_key) {
    style_.depth = options.colours.value_or(terminal::colour_depth_from_environment());
    // What TERM says of colours may be less than the terminal has; a
    // terminal without colours is not asked anything.
    ask_palette_ = !options.colours && (style_.depth == terminal::ColourDepth::eight ||
                                        style_.depth == terminal::ColourDepth::sixteen);
    style_.bright_background = options.bright_background;
  }

  int run();

 private:
  void check_size();
  void refresh();
  void show_busy();
  void suspend();
  // Reads what the terminal and the signals have, waiting up to
  // `timeout_ms` (-1: until something comes). An exit status when the
  // runner must end.
  std::optional<int> pump(int timeout_ms);
  // Queues the user's events; the exit status when one of them leaves.
  std::optional<int> take(const std::vector<InputEvent>& events);
  int escape_timeout() const;
  // One event to the program at a time, so that each poll of the program
  // sees what the user did in order (a click, then a key); false when none
  // changed anything.
  bool deliver_one();
  // Blocks until an event reaches the program.
  std::optional<int> wait_and_deliver();
  int finish();

  Machine& pc_;
  terminal::Tty& tty_;
  const std::function<void()>& on_waiting_;
  const char* command_;
  const std::function<void(const Key&)>& on_key_;
  terminal::PaintStyle style_;
  bool ask_palette_ = false;
  terminal::InputParser parser_;
  terminal::InputDelivery delivery_;
  std::deque<InputEvent> queue_;
  std::optional<Frame> shown_;
  bool too_small_ = false;
  // On a terminal of 24 rows the first row shown is 1: the top bar goes
  // into the title instead.
  terminal::Placement at_;
  std::optional<std::string> title_;
  Clock::time_point last_byte_;
  Clock::time_point last_wait_ = Clock::now();
  bool busy_ = false;
};

int Session::run() {
  if (ask_palette_) {
    const terminal::PaletteReplies replies = terminal::ask_palette(
        tty_.input_fd(), [this](std::string_view bytes) { return tty_.write(bytes); },
        palette_wait);
    if (replies.palette) style_.depth = terminal::ColourDepth::many;
    // Keys typed meanwhile are the user's all the same.
    std::vector<InputEvent> events;
    parser_.feed(
        {reinterpret_cast<const std::uint8_t*>(replies.other.data()), replies.other.size()},
        events);
    last_byte_ = Clock::now();
    if (auto status = take(events)) return *status;
  }
  check_size();
  for (;;) {
    while (too_small_)
      if (auto status = pump(escape_timeout())) return *status;
    const Stop stop = pc_.run(slice_blocks, slice_time);
    if (stop == Stop::waiting || stop == Stop::idle) {
      last_wait_ = Clock::now();
      if (busy_) shown_.reset();
      busy_ = false;
    } else if (!busy_ && Clock::now() - last_wait_ >= busy_after) {
      busy_ = true;
      shown_.reset();
    }
    refresh();
    switch (stop) {
      case Stop::ended:
        return finish();
      case Stop::crashed:
        tty_.restore();
        std::fprintf(stderr, "%s: %s\n", command_, pc_.crash_message().c_str());
        return 2;
      case Stop::waiting:
        on_waiting_();
        if (auto status = wait_and_deliver()) return *status;
        break;
      case Stop::idle:
        // Shown: the copy goes on to its wait before any input is given.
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
    if (std::holds_alternative<terminal::SuspendEvent>(event)) {
      suspend();
      continue;
    }
    InputEvent shifted = event;
    // The terminal's rows are the PC's from the first shown on.
    if (auto* mouse = std::get_if<terminal::MouseEvent>(&shifted))
      mouse->row += at_.first_row - at_.top;
    if (delivery_.deliver(shifted, pc_.keyboard(), pc_.mouse())) {
      if (const Key* key = std::get_if<Key>(&shifted); key && on_key_) on_key_(*key);
      return true;
    }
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
          suspend();
          break;
        case SIGCONT:
          // The shell had the terminal while we were stopped.
          tty_.enter();
          title_.reset();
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
  return take(events);
}

std::optional<int> Session::take(const std::vector<InputEvent>& events) {
  for (const auto& e : events) {
    if (std::holds_alternative<terminal::QuitEvent>(e)) return 0;
    // What is typed while the screen cannot be seen is not the user's intent.
    if (!too_small_) queue_.push_back(e);
  }
  return std::nullopt;
}

void Session::suspend() {
  tty_.suspend();
  title_.reset();
  check_size();
  refresh();
}

void Session::check_size() {
  const auto size = tty_.size();
  shown_.reset();
  too_small_ = size.rows < terminal::least_rows || size.columns < terminal::least_columns;
  if (!too_small_) {
    at_ = terminal::place_screen(size.columns, size.rows);
    return;
  }
  tty_.write("\x1b[0m\x1b[?25l\x1b[H\x1b[2J" + terminal::size_notice(size.columns, size.rows));
}

void Session::refresh() {
  if (too_small_) return;
  style_.mono = pc_.video().mode() == 7;
  const Frame frame = pc_.video().frame();
  if (at_.first_row > 0 && title_ != row_text(frame, 0)) {
    title_ = row_text(frame, 0);
    tty_.set_title(*title_);
  }
  if (shown_ && *shown_ == frame) return;
  std::string out = terminal::paint(shown_ ? &*shown_ : nullptr, frame, style_, at_);
  shown_ = frame;
  tty_.write(out);
  if (busy_) show_busy();
}

// Over the right end of the bottom row, drawn again after each change of
// the screen until the copy waits again; the cursor stays where it was.
void Session::show_busy() {
  const int column = at_.left + Video::columns - static_cast<int>(busy_notice.size());
  const int row = at_.top + Video::rows - at_.first_row;
  tty_.write(
      "\x1b"
      "7\x1b[" +
      std::to_string(row) + ";" + std::to_string(column + 1) + "H\x1b[0;7m" +
      std::string(busy_notice) +
      "\x1b[0m\x1b"
      "8");
}

int Session::finish() {
  tty_.restore();
  // As DOS leaves it: the last screen stays for the shell's prompt.
  const Frame frame = pc_.video().frame();
  if (!blank(frame)) tty_.write(terminal::leave_on_screen(frame, style_));
  return 0;
}

}  // namespace

int run_in_terminal(Machine& pc, const TerminalOptions& options,
                    const std::function<void()>& on_waiting) {
  int input_fd = options.input_fd;
  int output_fd = options.output_fd;
  // Redirected, the screen goes to the terminal all the same, and nothing
  // of it into the file or pipe.
  int controlling = -1;
  if (!isatty(input_fd) || !isatty(output_fd)) {
    controlling = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (controlling < 0) {
      std::fprintf(stderr,
                   "%s: the standard %s is not a terminal, and there is no terminal to "
                   "draw on (/dev/tty: %s)\n",
                   options.command, isatty(output_fd) ? "input" : "output", std::strerror(errno));
      return 2;
    }
    if (!isatty(input_fd)) input_fd = controlling;
    if (!isatty(output_fd)) output_fd = controlling;
  }
  const terminal::Tty::Mouse mouse = !options.mouse         ? terminal::Tty::Mouse::off
                                     : options.mouse_motion ? terminal::Tty::Mouse::motion
                                                            : terminal::Tty::Mouse::buttons;
  std::optional<terminal::Tty> tty;
  try {
    tty.emplace(input_fd, output_fd, mouse);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", options.command, e.what());
    if (controlling >= 0) close(controlling);
    return 2;
  }
  const int status = Session(pc, *tty, options, on_waiting).run();
  tty.reset();
  if (controlling >= 0) close(controlling);
  return status;
}

}  // namespace mirald
