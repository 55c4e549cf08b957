// A private tmux server with one pane of a given size running a shell
// command, to drive a program through a real terminal: keys in, the pane's
// text, colours and modes out.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace mirald::test {

class TmuxSession {
 public:
  // `dir` holds the server's socket and is the pane's working directory.
  TmuxSession(const std::filesystem::path& dir, int columns, int rows,
              const std::string& shell_command);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // tmux send-keys with key names (PgDn, F1, C-c, ...).
  void keys(const std::vector<std::string>& names) const;
  // Bytes typed as they are, such as a mouse report.
  void bytes(const std::string& raw) const;
  void resize(int columns, int rows) const;

  // The pane's rows as text without trailing blanks, or whole with their
  // SGR sequences.
  std::string text() const;
  std::string with_colours() const;
  // A tmux format evaluated for the pane, such as "#{cursor_flag}".
  std::string format(const std::string& f) const;
  // The process ids of the children of the pane's shell.
  std::vector<int> children() const;

  // Polls `ready` on the pane's text until it holds or `limit` passes.
  bool wait_until(const std::function<bool(const std::string&)>& ready,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  bool wait_for(const std::string& needle,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 private:
  std::vector<std::string> tmux(std::vector<std::string> args) const;
  std::string socket_;
};

}  // namespace mirald::test
