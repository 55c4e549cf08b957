#include "tests/dos/dosbox_session.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "machine/bios_keys.h"
#include "tests/support/x_display.h"
#include "tests/dos/x_events.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

constexpr const char* stuffer_name = "KEYS.COM";
constexpr const char* dumper_name = "DUMP.COM";
constexpr const char* screen_name = "SCREEN.DAT";
constexpr const char* idle_name = "IDLE.COM";
constexpr const char* state_name = "STATE.DAT";
constexpr const char* capture_name = "CATCH.COM";
constexpr const char* ready_name = "READY.DAT";
constexpr const char* pace_name = "PACE.COM";
constexpr const char* sync_name = "SYNC.DAT";
constexpr const char* harness_files[] = {stuffer_name, dumper_name, idle_name,
                                         screen_name,  state_name,  capture_name,
                                         ready_name,   pace_name,   sync_name};
// The idle stopper's exit code for the program it ended.
constexpr unsigned char stopped_waiting = 0xEE;
// Generous: a run takes under a second, but parallel runs share the CPUs.
constexpr int time_limit = 20;

// A mouse run ends when the host types F12, which the idle stopper takes
// as its signal; after each event the host types F11, which the pacer
// takes out to say when the program has gone round its loop once since.
// Copies ignore both keys. Scan codes as they reach the BIOS buffer.
constexpr const char* stop_scan = "86";
constexpr const char* stop_keysym = "F12";
constexpr const char* marker_scan = "85";
constexpr const char* marker_keysym = "F11";
// The capture helper writes its file within a second; when DOSBox cannot
// open the display it never does, and the run is tried once more.
constexpr auto ready_limit = std::chrono::seconds(5);
// For the program to take in one event, however busy the machine.
constexpr auto sync_limit = std::chrono::seconds(10);

// Four hex digits per key, the CX of INT 16h function 05h.
std::string stuffer_tail(const std::vector<std::string>& keys) {
  if (keys.size() > max_keys)
    throw std::invalid_argument("a run types at most " + std::to_string(max_keys) +
                                " keys (the BIOS keyboard buffer), this one " +
                                std::to_string(keys.size()));
  std::string tail;
  for (const auto& name : keys) {
    const auto key = key_named(name);
    if (!key) throw std::invalid_argument("unknown key '" + name + "'");
    char digits[8];
    std::snprintf(digits, sizeof digits, " %02X%02X", key->scan, key->ch);
    tail += digits;
  }
  return tail;
}

// xdotool sends events to a window it is told of as synthetic ones, which
// DOSBox does not take as the pointer's: only the searches name a window,
// the events go where the pointer is, into DOSBox's window of 640 x 400 at
// the origin of the screen.
ProcessResult xdotool(const std::vector<std::string>& words, const XDisplay& display) {
  std::vector<std::string> argv = {"timeout", std::to_string(time_limit), "xdotool"};
  argv.insert(argv.end(), words.begin(), words.end());
  return run_process(argv, {"DISPLAY=" + display.name()});
}

// The prompt must not reach the screen, and a refused key stops the run
// before the program starts, so that no screen dump appears.
std::string configuration(const DosRun& run, const std::filesystem::path& drive) {
  std::string conf;
  conf += "[sdl]\nfullscreen=false\n";
  // Under X: a window of 640 x 400 that captures the pointer at the first
  // click, with pointer motion passed on unscaled. Without autolock DOSBox
  // keeps the middle button for itself.
  if (run.mouse)
    conf += "output=surface\nwindowresolution=original\nautolock=true\nsensitivity=100\n";
  conf += std::string("[dosbox]\nmachine=") + (run.mono ? "hercules" : "svga_s3") + "\n";
  conf += "[cpu]\ncore=normal\ncycles=max\n";
  conf += "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n";
  conf += "[autoexec]\n@echo off\n";
  conf += "mount c \"" + drive.string() + "\"\n";
  conf += "c:\ncls\n";
  if (run.mouse) {
    conf += std::string(capture_name) + "\n";
    conf += "if errorlevel 1 goto end\n";
    conf += std::string(idle_name) + " " + stop_scan + "\n";
    conf += std::string(pace_name) + " " + marker_scan + "\n";
  } else {
    conf += std::string(stuffer_name) + stuffer_tail(run.keys) + "\n";
    conf += "if errorlevel 1 goto end\n";
    conf += std::string(idle_name) + "\n";
  }
  conf += run.program + "\n";
  conf += std::string(dumper_name) + "\n";
  conf += ":end\nexit\n";
  return conf;
}

std::string last_lines(const std::string& output) {
  constexpr std::size_t keep = 1500;
  return output.size() <= keep ? output : output.substr(output.size() - keep);
}

// The drive and configuration of one run under `root`; returns the
// configuration file.
std::filesystem::path prepare(const DosRun& run, const DosHelpers& helpers,
                              const std::filesystem::path& root) {
  const auto drive = root / "drive";
  std::filesystem::create_directories(root / "home");
  std::filesystem::create_directories(drive);
  write_drive(drive.string(), run.files);
  std::filesystem::copy_file(helpers.screen_dumper, drive / dumper_name);
  std::filesystem::copy_file(helpers.idle_stop, drive / idle_name);
  if (run.mouse) {
    std::filesystem::copy_file(helpers.mouse_capture, drive / capture_name);
    std::filesystem::copy_file(helpers.mouse_pace, drive / pace_name);
  } else {
    std::filesystem::copy_file(helpers.key_stuffer, drive / stuffer_name);
  }
  const auto conf_path = root / "dosbox.conf";
  std::ofstream(conf_path) << configuration(run, drive);
  return conf_path;
}

EndState end_state(const std::filesystem::path& drive, const std::string& output) {
  DriveFiles after = read_drive(drive.string());
  if (!after.contains(screen_name) || !after.contains(state_name))
    throw std::runtime_error(
        "no screen dump: the key stuffer refused the keys or the dumper "
        "failed\n" +
        last_lines(output));
  const std::string& screen = after[screen_name];
  const std::string& dumped = after[state_name];
  EndState state;
  if (screen.size() != state.screen.size() || dumped.size() != 4)
    throw std::runtime_error("the screen dump has the wrong size");
  std::memcpy(state.screen.data(), screen.data(), state.screen.size());
  state.cursor = {static_cast<unsigned char>(dumped[0]), static_cast<unsigned char>(dumped[1])};
  state.mode = static_cast<unsigned char>(dumped[2]);
  state.ended = static_cast<unsigned char>(dumped[3]) != stopped_waiting;
  for (const char* helper : harness_files) after.erase(helper);
  state.files = std::move(after);
  return state;
}

EndState run_headless(const DosRun& run, const DosHelpers& helpers, const std::string& program) {
  TempDir root;
  const auto conf = prepare(run, helpers, root.path());
  // DOSBox writes its own configuration file under HOME.
  const ProcessResult dosbox = run_process(
      {"timeout", "-k", "5", std::to_string(time_limit), "dosbox", "-conf", conf.string()},
      {"HOME=" + (root.path() / "home").string(), "SDL_VIDEODRIVER=dummy",
       "SDL_AUDIODRIVER=dummy"});
  if (dosbox.status == 124 || dosbox.status == 128 + 9)
    throw std::runtime_error(program + " did not end under DOSBox within " +
                             std::to_string(time_limit) +
                             " s, nor asked for a key after the last one");
  if (dosbox.status != 0)
    throw std::runtime_error("DOSBox failed with status " + std::to_string(dosbox.status) + ":\n" +
                             last_lines(dosbox.output));
  return end_state(root.path() / "drive", dosbox.output);
}

// False when DOSBox ends, or the limit passes, before `file` appears.
bool appears_within(const std::filesystem::path& file, ChildProcess& dosbox,
                    std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() >= deadline ||
        dosbox.wait_for(std::chrono::milliseconds(10)))
      return false;
  }
  return true;
}

// One launch under an X server of its own; nothing when DOSBox never got
// as far as the capture helper, with its output in `failure`.
std::optional<EndState> try_under_x(const DosRun& run, const DosHelpers& helpers,
                                    const std::string& program, std::string& failure) {
  TempDir root;
  const auto conf = prepare(run, helpers, root.path());
  const auto drive = root.path() / "drive";
  const XDisplay display(root.path());
  const auto log = root.path() / "dosbox.log";
  // Bounded like the headless runs, should the test itself be killed.
  ChildProcess dosbox =
      ChildProcess::in_background({.argv = {"timeout", "-k", "5", std::to_string(3 * time_limit),
                                            "dosbox", "-conf", conf.string()},
                                   .env = {"HOME=" + (root.path() / "home").string(),
                                           "DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy"}},
                                  log);
  if (!appears_within(drive / ready_name, dosbox, ready_limit)) {
    failure = last_lines(read_bytes(log)) + "Xvfb on " + display.name() + ":\n" +
              last_lines(read_bytes(root.path() / "xvfb.log"));
    return std::nullopt;
  }
  const auto send = [&](const std::vector<std::string>& words) {
    const ProcessResult sent = xdotool(words, display);
    if (sent.status != 0)
      throw std::runtime_error("xdotool " + words[0] + " failed with status " +
                               std::to_string(sent.status) + ":\n" + last_lines(sent.output) +
                               "\nDOSBox:\n" + last_lines(read_bytes(log)));
  };
  // False when the program ended instead of taking the event in.
  const auto taken_in = [&](const std::string& what) {
    if (appears_within(drive / sync_name, dosbox, sync_limit)) {
      std::filesystem::remove(drive / sync_name);
      return true;
    }
    if (dosbox.wait_for(std::chrono::milliseconds(0))) return false;
    throw std::runtime_error(program + " did not take in " + what + " under DOSBox within " +
                             std::to_string(sync_limit.count()) + " s");
  };
  send({"search", "--sync", "--name", "^DOSBox"});
  auto capture = xdotool_words("click:left");
  capture.insert(capture.begin(), {"mousemove", "320", "200"});
  send(capture);
  send({"search", "--sync", "--name", "Program: +" + program});
  // The first marker comes back once the program has started and polls.
  send({"key", marker_keysym});
  bool running = taken_in("its start");
  for (std::size_t i = 0; running && i < run.keys.size(); ++i) {
    auto words = xdotool_words(run.keys[i]);
    words.insert(words.end(), {"key", marker_keysym});
    send(words);
    running = taken_in("'" + run.keys[i] + "'");
  }
  if (running) send({"key", stop_keysym});
  const auto status = dosbox.wait_for(std::chrono::seconds(time_limit));
  if (!status)
    throw std::runtime_error(program + " did not end under DOSBox within " +
                             std::to_string(time_limit) + " s of the stop key");
  if (*status != 0)
    throw std::runtime_error("DOSBox failed with status " + std::to_string(*status) + ":\n" +
                             last_lines(read_bytes(log)));
  return end_state(drive, read_bytes(log));
}

}  // namespace

bool dosbox_installed() { return in_path("dosbox"); }

EndState run_in_dosbox(const DosRun& run, const DosHelpers& helpers) {
  for (const char* helper : harness_files)
    if (run.files.contains(helper))
      throw std::invalid_argument(std::string("the drive may not hold ") + helper +
                                  ", the harness's own file");
  const std::string program = run.program.substr(0, run.program.find(' '));
  if (!run.files.contains(program))
    throw std::invalid_argument("the program " + program + " is not on the drive");
  if (!run.mouse) return run_headless(run, helpers, program);

  for (const auto& token : run.keys) xdotool_words(token);  // refused before anything starts
  const std::string title = program.substr(0, program.find('.'));
  std::string failure;
  for (int attempt = 0; attempt < 2; ++attempt)
    if (auto state = try_under_x(run, helpers, title, failure)) return *state;
  throw std::runtime_error("DOSBox did not start " + std::string(capture_name) +
                           " within 5 s, twice:\n" + failure);
}

}  // namespace mirald::test
