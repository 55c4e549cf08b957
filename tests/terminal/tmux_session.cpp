/*
 * Drives a tmux server by running one tmux command per call, all through the private method tmux,
 * which returns the output as lines. The server lives from the constructor to the destructor, and
 * the methods find it by its socket.
 */
#include "tests/terminal/tmux_session.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace mirald::test {

TmuxSession::TmuxSession(const std::filesystem::path& dir, int columns, int rows,
                         const std::string& shell_command)
    : socket_((dir / "tmux.sock").string()) {
  tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-c",
        dir.string(), shell_command});
  // The pane keeps the size asked for, whatever clients attach.
  tmux({"set-option", "-g", "window-size", "manual"});
}

TmuxSession::~TmuxSession() { tmux({"kill-server"}); }

std::vector<std::string> TmuxSession::tmux(std::vector<std::string> args) const {
  // Every command needs the same socket to reach this server, and the empty configuration keeps
  // the user's own settings out.
  args.insert(args.begin(), {"tmux", "-S", socket_, "-f", "/dev/null"});
  std::istringstream lines(run_process(args, {}, Errors::apart).output);
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

void TmuxSession::keys(const std::vector<std::string>& names) const {
  std::vector<std::string> args{"send-keys"};
  args.insert(args.end(), names.begin(), names.end());
  tmux(args);
}

void TmuxSession::bytes(const std::string& raw) const {
  std::vector<std::string> args{"send-keys", "-H"};
  // The bytes are taken as unsigned because a negative char would print as more than two digits.
  // 0x1B becomes "1b", which with the terminating zero fills the buffer.
  for (unsigned char c : raw) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.emplace_back(hex);
  }
  tmux(args);
}

void TmuxSession::resize(int columns, int rows) const {
  tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::text() const {
  std::string out;
  for (const auto& line : tmux({"capture-pane", "-p"})) out += line + '\n';
  return out;
}

std::string TmuxSession::with_colours() const {
  std::string out;
  // Here -e keeps the SGR sequences and -N the trailing blanks, so coloured blank cells are not
  // lost.
  for (const auto& line : tmux({"capture-pane", "-p", "-e", "-N"})) out += line + '\n';
  return out;
}

std::string TmuxSession::format(const std::string& f) const {
  const auto lines = tmux({"display-message", "-p", f});
  return lines.empty() ? "" : lines[0];
}

std::vector<int> TmuxSession::children() const {
  const std::string pid = format("#{pane_pid}");
  // If the pane's process is gone, the file does not open and the result is empty.
  std::ifstream in("/proc/" + pid + "/task/" + pid + "/children");
  std::vector<int> out;
  for (int child; in >> child;) out.push_back(child);
  return out;
}

bool TmuxSession::wait_until(const std::function<bool(const std::string&)>& ready,
                             std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ready(text())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look catches text that came during the final sleep, and gives a limit of zero one
  // check.
  return ready(text());
}

bool TmuxSession::wait_for(const std::string& needle, std::chrono::milliseconds limit) const {
  return wait_until([&](const std::string& t) { return t.find(needle) != std::string::npos; },
                    limit);
}

}  // namespace mirald::test
