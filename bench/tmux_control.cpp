#include "bench/tmux_control.h"

#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "bench/runner_waits.h"

namespace mirald::bench {

using test::ChildProcess;
using test::Clock;
using test::milliseconds;
using test::Spawn;

namespace {

// A word of a tmux command line, quoted.
std::string quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string pane_output(int pane) { return "%output %" + std::to_string(pane) + " "; }

}  // namespace

bool tmux_installed() { return test::in_path("tmux"); }

TmuxControl::TmuxControl(const std::vector<std::string>& argv, const std::filesystem::path& dir)
    : socket_("mirald-bench-" + std::to_string(getpid())), control_([&] {
        Spawn spawn{{"tmux", "-L", socket_, "-f", "/dev/null", "-C", "new-session", "-s", "bench",
                     "-x", "80", "-y", "25"},
                    {"TERM=xterm-256color"},
                    dir};
        spawn.argv.insert(spawn.argv.end(), argv.begin(), argv.end());
        return ChildProcess::on_socket(spawn);
      }()) {
  command("set-option -g status off");
}

TmuxControl::~TmuxControl() {
  try {
    command("kill-server");
    control_.wait_end(start_limit);
  } catch (const std::exception&) {
    // The destructor of the control client ends it in any case.
  }
}

void TmuxControl::command(const std::string& line) { control_.type(line + "\n"); }

int TmuxControl::add_window(const std::vector<std::string>& argv) {
  std::string line = "new-window -d";
  for (const auto& word : argv) line += " " + quoted(word);
  command(line);
  return panes_++;
}

void TmuxControl::wait_for(int pane, std::string_view pattern) {
  const Clock::time_point deadline = Clock::now() + start_limit;
  std::string seen;
  while (Clock::now() < deadline) {
    const auto burst = control_.read_burst(milliseconds{50}, start_limit);
    if (!burst) continue;
    // The pane's own lines, with tmux's escapes left as they are: the
    // patterns waited for are plain text.
    std::istringstream lines(burst->bytes);
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with(pane_output(pane))) seen += line.substr(pane_output(pane).size());
    if (seen.find(pattern) != std::string::npos) return;
  }
  throw std::runtime_error("pane " + std::to_string(pane) + " did not show '" +
                           std::string(pattern) + "' in tmux");
}

double TmuxControl::window_to(const std::vector<std::string>& argv, std::string_view pattern,
                              int* pane) {
  const Clock::time_point sent = Clock::now();
  *pane = add_window(argv);
  const Clock::time_point deadline = sent + start_limit;
  // A notice may end in a later burst than it begins: only whole lines
  // are read, the rest is kept for the next.
  std::string seen, rest;
  while (Clock::now() < deadline) {
    const auto burst = control_.read_burst(milliseconds{5}, start_limit);
    if (!burst) continue;
    rest += burst->bytes;
    std::size_t begin = 0;
    for (std::size_t end; (end = rest.find('\n', begin)) != std::string::npos; begin = end + 1) {
      const std::string_view line(rest.data() + begin, end - begin);
      if (line.starts_with(pane_output(*pane))) seen += line.substr(pane_output(*pane).size());
    }
    rest.erase(0, begin);
    if (seen.find(pattern) != std::string::npos)
      return std::chrono::duration<double>(burst->last - sent).count();
  }
  throw std::runtime_error("pane " + std::to_string(*pane) + " did not show '" +
                           std::string(pattern) + "' in time");
}

void TmuxControl::send_key(int pane, const std::string& key) {
  command("send-keys -t %" + std::to_string(pane) + " " + key);
}

double TmuxControl::key_to_output(int pane, const std::string& key, milliseconds quiet) {
  const Clock::time_point sent = Clock::now();
  command("send-keys -t %" + std::to_string(pane) + " " + key);
  Clock::time_point last{};
  // Replies and other panes' output may come first; the time is the last
  // byte of a burst that holds this pane's output.
  for (auto burst = control_.read_burst(quiet, key_limit); burst;
       burst = control_.read_burst(quiet, quiet)) {
    if (burst->bytes.find(pane_output(pane)) != std::string::npos) last = burst->last;
  }
  if (last == Clock::time_point{})
    throw std::runtime_error("pane " + std::to_string(pane) + " showed nothing for " + key);
  return std::chrono::duration<double>(last - sent).count();
}

}  // namespace mirald::bench
