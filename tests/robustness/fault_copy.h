// Copies for fault tests: a small real copy, and the same copy with its
// names or its first instructions changed, as a damaged or hostile file
// would have them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/pc.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {

using Bytes = std::vector<std::uint8_t>;

// Lines "ligne 1" to "ligne N", ended with CR LF.
std::string numbered_lines(int count);

// A copy named T.COM of `text` (code page 437) that writes T.TXT.
Bytes small_copy(std::string_view text = numbered_lines(40));

// Writes `name` into the path field at image offset `field` (text_path or
// program_path), bytes the reader would call unsound.
void set_path_name(Bytes& copy, std::uint16_t field, std::string_view name);

// Overwrites the instructions where the jump at offset 0 leads.
void patch_start(Bytes& copy, std::span<const std::uint8_t> code);

// Code for patch_start that calls functions the emulated PC does not
// provide, one of them twice and among others that it does, then ends.
Bytes missing_calls_then_exit();
// What `command` says of them, one line each, in the order of the calls.
std::string missing_calls_report(std::string_view command);

// A PC running `image` in `dir` with a mouse and the printer off, as the
// runner runs T.COM of `dir` (T.COM need not be there).
std::unique_ptr<Pc> start(std::span<const std::uint8_t> image, const std::filesystem::path& dir);
// The same for a program of the test's own that may reach every plain name.
std::unique_ptr<Pc> start_any_name(std::span<const std::uint8_t> image,
                                   const std::filesystem::path& dir);

// The 25 screen rows as text, code page 437 bytes as they are.
std::string screen_text(const Pc& pc);

}  // namespace mirald::test
