/*
 * Joins paths fixed at build time to checks made at run time. The image functions read their file
 * anew at each call, and the checks return nothing when the tool is there, or else a text that
 * explains the skip.
 */
#include "tests/dos/tools_under_test.h"

#include <filesystem>

#include "tests/support/x_display.h"

namespace mirald::test {
const Tools& tools_under_test() {
  static const Tools tools{
      MIRALD_BINARY,
      {DOS_KEY_STUFFER, DOS_SCREEN_DUMPER, DOS_IDLE_STOP, DOS_MOUSE_CAPTURE, DOS_MOUSE_PACE}};
  return tools;
}

std::string key_show_image() { return read_bytes(DOS_KEY_SHOW); }
std::string key_stuffer_image() { return read_bytes(DOS_KEY_STUFFER); }
std::string mouse_show_image() { return read_bytes(DOS_MOUSE_SHOW); }

std::optional<std::string> dosbox_missing() {
  if (!dosbox_installed())
    return "dosbox is not installed (scripts/bootstrap installs it; `make test` runs it)";
  return std::nullopt;
}

std::optional<std::string> x_tools_missing() {
  if (!x_tools_installed())
    return "Xvfb or xdotool is not installed (scripts/bootstrap installs them; `make test` runs "
           "the mouse scenarios with them)";
  return std::nullopt;
}

std::optional<std::string> copy_tools_missing() {
  // DOSBox comes first, so its absence is the reason given even when nothing has been built.
  if (auto missing = dosbox_missing()) return missing;
  if (!std::filesystem::exists(MIRALD_BINARY))
    return std::string("mirald is not built yet: ") + MIRALD_BINARY;
  std::error_code error;
  // An absent file makes file_size set `error` and return a huge value, so the zero test alone
  // would catch only an empty one.
  if (std::filesystem::file_size(MIRALD_PROGRAM_COM, error) == 0 || error)
    return std::string("the program image is not built yet: ") + MIRALD_PROGRAM_COM;
  return std::nullopt;
}

}  // namespace mirald::test
