// The terminal as the runner holds it: raw input, the alternate screen, a
// hidden cursor and, when asked, mouse reporting; and the signals that
// concern it, turned into bytes on a pipe that poll(2) can wait on. The
// terminal is given back as it was on every way out: the destructor, an
// explicit restore, exit(), and the signals of a crash or a broken pipe,
// after which the signal takes its default course.
#pragma once

#include <termios.h>

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

namespace mirald::terminal {

class Tty {
 public:
  enum class Mouse {
    off,
    buttons,  // presses, releases, the wheel, and motion while a button is held
    motion,   // and motion with no button held too
  };
  // Throws std::runtime_error when `input_fd` is not a terminal.
  Tty(int input_fd, int output_fd, Mouse mouse);
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  // Raw mode, alternate screen, cursor hidden, mouse reporting; again after
  // a restore, or after the shell took the terminal while we were stopped.
  void enter();
  // The terminal's modes, screen, cursor, colours and mouse as they were.
  // Does nothing when already restored.
  void restore();

  struct Size {
    int rows = 0;
    int columns = 0;
  };
  // Nothing known (the output is not a terminal) counts as large enough.
  Size size() const;

  // Writes everything; false when the terminal is gone.
  bool write(std::string_view bytes) const;
  // The window's title; the terminal's own is given back on restore.
  void set_title(std::string_view title);

  // Gives the terminal back and stops the process as Ctrl-Z does; returns
  // once it is continued, with the terminal set up again.
  void suspend();

  int input_fd() const { return input_fd_; }
  // Readable when a signal came: SIGWINCH, SIGTSTP, SIGCONT, or one that
  // ends the runner (SIGTERM, SIGHUP, SIGINT, SIGQUIT).
  int signal_fd() const { return signal_read_; }
  std::vector<int> take_signals() const;

 private:
  int input_fd_;
  int output_fd_;
  Mouse mouse_;
  bool entered_ = false;
  bool title_saved_ = false;
  termios saved_{};
  int signal_read_ = -1;
  int signal_write_ = -1;
  std::vector<std::pair<int, struct sigaction>> saved_actions_;
  std::string restoring() const;
  // Keeps what a fatal signal must write and set up to date.
  void arm() const;
};

}  // namespace mirald::terminal
