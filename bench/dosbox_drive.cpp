/*
 * Lays out a temporary directory with a drive, a home and a configuration, and spawn gives the
 * command line that runs DOSBox on them. Those paths lie under root_, so the object must outlive
 * the process started from it. stuff_key makes lines for the commands that the constructor takes.
 */
#include "bench/dosbox_drive.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "machine/bios_keys.h"

namespace mirald::bench {
namespace {

constexpr const char* stuffer_name = "KEYS.COM";

}  // namespace

bool dosbox_installed() { return test::in_path("dosbox"); }

std::string stuff_key(const std::string& key_name) {
  const auto key = key_named(key_name);
  if (!key) throw std::invalid_argument("unknown key " + key_name);
  char digits[8];
  // Scan code first, then character, as two hex digits each: scan 0x51 with ch 0 gives "5100".
  std::snprintf(digits, sizeof digits, "%02X%02X", key->scan, key->ch);
  return std::string(stuffer_name) + " " + digits;
}

DosboxDrive::DosboxDrive(std::span<const std::uint8_t> copy,
                         const std::vector<std::string>& commands) {
  const auto drive = root_.path() / "drive";
  std::filesystem::create_directories(drive);
  std::filesystem::create_directories(root_.path() / "home");
  // The stream is a temporary, so the file is flushed and closed by the end of this statement.
  std::ofstream(drive / dos_copy_name, std::ios::binary)
      .write(reinterpret_cast<const char*>(copy.data()), static_cast<std::streamsize>(copy.size()));
  std::filesystem::copy_file(DOS_KEY_STUFFER, drive / stuffer_name);
  std::filesystem::copy_file(DOS_IDLE_STOP, drive / dos_idle_name);
  // DOSBox's own defaults otherwise, cycles included: what a user runs.
  std::ofstream conf(root_.path() / "dosbox.conf");
  conf << "[sdl]\nfullscreen=false\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n";
  conf << "[autoexec]\n@echo off\nmount c \"" << drive.string() << "\"\nc:\n";
  for (const auto& command : commands) conf << command << '\n';
  conf << "exit\n";
}

test::Spawn DosboxDrive::spawn() const {
  // A HOME of its own keeps the user's DOSBox settings out of the run, and SDL's dummy drivers
  // need neither display nor sound card.
  return {{"dosbox", "-conf", (root_.path() / "dosbox.conf").string()},
          {"HOME=" + (root_.path() / "home").string(), "SDL_VIDEODRIVER=dummy",
           "SDL_AUDIODRIVER=dummy"},
          root_.path()};
}

}  // namespace mirald::bench
