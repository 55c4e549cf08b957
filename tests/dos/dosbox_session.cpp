#include "tests/dos/dosbox_session.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "machine/bios_keys.h"
#include "tests/dos/subprocess.h"
#include "tests/dos/temp_dir.h"

namespace mirald::dos_test {
namespace {

constexpr const char* stuffer_name = "KEYS.COM";
constexpr const char* dumper_name = "DUMP.COM";
constexpr const char* screen_name = "SCREEN.DAT";
constexpr const char* idle_name = "IDLE.COM";
constexpr const char* state_name = "STATE.DAT";
constexpr const char* harness_files[] = {stuffer_name, dumper_name, idle_name, screen_name,
                                         state_name};
// The idle stopper's exit code for the program it ended.
constexpr unsigned char stopped_waiting = 0xEE;
// Generous: a run takes under a second, but parallel runs share the CPUs.
constexpr const char* time_limit = "20";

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

// The prompt must not reach the screen, and a refused key stops the run
// before the program starts, so that no screen dump appears.
std::string configuration(const DosRun& run, const std::filesystem::path& drive) {
  std::string conf;
  conf += "[sdl]\nfullscreen=false\n";
  conf += std::string("[dosbox]\nmachine=") + (run.mono ? "hercules" : "svga_s3") + "\n";
  conf += "[cpu]\ncore=normal\ncycles=max\n";
  conf += "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n";
  conf += "[autoexec]\n@echo off\n";
  conf += "mount c \"" + drive.string() + "\"\n";
  conf += "c:\ncls\n";
  conf += std::string(stuffer_name) + stuffer_tail(run.keys) + "\n";
  conf += "if errorlevel 1 goto end\n";
  conf += std::string(idle_name) + "\n";
  conf += run.program + "\n";
  conf += std::string(dumper_name) + "\n";
  conf += ":end\nexit\n";
  return conf;
}

std::string last_lines(const std::string& output) {
  constexpr std::size_t keep = 1500;
  return output.size() <= keep ? output : output.substr(output.size() - keep);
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

  TempDir root;
  const auto home = root.path() / "home";
  const auto drive = root.path() / "drive";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(drive);
  write_drive(drive.string(), run.files);
  std::filesystem::copy_file(helpers.key_stuffer, drive / stuffer_name);
  std::filesystem::copy_file(helpers.screen_dumper, drive / dumper_name);
  std::filesystem::copy_file(helpers.idle_stop, drive / idle_name);
  const auto conf_path = root.path() / "dosbox.conf";
  std::ofstream(conf_path) << configuration(run, drive);

  // DOSBox writes its own configuration file under HOME.
  const ProcessResult dosbox =
      run_process({"timeout", "-k", "5", time_limit, "dosbox", "-conf", conf_path.string()},
                  {"HOME=" + home.string(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  if (dosbox.status == 124 || dosbox.status == 128 + 9)
    throw std::runtime_error(program + " did not end under DOSBox within " + time_limit +
                             " s, nor asked for a key after the last one");
  if (dosbox.status != 0)
    throw std::runtime_error("DOSBox failed with status " + std::to_string(dosbox.status) + ":\n" +
                             last_lines(dosbox.output));

  DriveFiles after = read_drive(drive.string());
  if (!after.contains(screen_name) || !after.contains(state_name))
    throw std::runtime_error(
        "no screen dump: the key stuffer refused the keys or the dumper "
        "failed\n" +
        last_lines(dosbox.output));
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

}  // namespace mirald::dos_test
