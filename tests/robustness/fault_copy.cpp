/*
 * Builds small program images in memory, damages them at chosen places, starts them in an emulated
 * PC and reads its screen back as text. An image comes from small_copy, is changed in place by
 * set_path_name or patch_start, and only then goes to start or start_any_name. The code with
 * unprovided DOS and BIOS calls is paired with the report expected for it, so the two must change
 * together.
 */
#include "tests/robustness/fault_copy.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "maker/copy_maker.h"
#include "program/core/image_layout.h"

namespace mirald::test {

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "ligne " + std::to_string(i) + "\r\n";
  return text;
}

Bytes small_copy(std::string_view text) {
  maker::CopyOptions options;
  options.program_name = "T.COM";
  options.text_name = "T.TXT";
  options.encoding = maker::TextEncoding::cp437;
  const auto bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return maker::make_copy({bytes, text.size()}, options).bytes;
}

void set_path_name(Bytes& copy, std::uint16_t field, std::string_view name) {
  // The first two bytes of the field stay as they are. The rest is zeroed first, so a short name
  // leaves nothing of the old one behind; a name that fills the room is cut there and has no zero
  // after it.
  const std::size_t room = image::path_size - 2;
  std::fill_n(copy.begin() + field + 2, room, 0);
  std::copy_n(name.begin(), std::min(name.size(), room), copy.begin() + field + 2);
}

void patch_start(Bytes& copy, std::span<const std::uint8_t> code) {
  // The displacement is stored low byte first and counts from the end of the three-byte jump. With
  // the jump at 0 and displacement bytes 10 01, it is 0x0110 and the code goes to 0x0113. The
  // 16-bit cast wraps the sum as the CPU does, so a backward jump also resolves.
  const auto displacement =
      static_cast<std::uint16_t>(copy[image::jump + 1] | copy[image::jump + 2] << 8);
  const std::size_t start = static_cast<std::uint16_t>(image::jump + 3 + displacement);
  // Overwrites without growing the copy, so the code must fit between the jump's target and the
  // end of the image.
  std::copy(code.begin(), code.end(), copy.begin() + static_cast<std::ptrdiff_t>(start));
}

std::unique_ptr<Pc> start(std::span<const std::uint8_t> image, const std::filesystem::path& dir) {
  PcOptions options;
  options.dir = dir;
  options.program_file = dir / "T.COM";
  return std::make_unique<Pc>(image, options);
}

std::unique_ptr<Pc> start_any_name(std::span<const std::uint8_t> image,
                                   const std::filesystem::path& dir) {
  PcOptions options;
  options.dir = dir;
  options.any_file_name = true;
  return std::make_unique<Pc>(image, options);
}

std::string screen_text(const Pc& pc) {
  const Video::Screen screen = pc.video().screen();
  std::string text;
  // Each cell takes two bytes, the character first, so the index is doubled and the second byte is
  // skipped.
  for (int row = 0; row < Video::rows; ++row) {
    for (int column = 0; column < Video::columns; ++column)
      text += static_cast<char>(screen[(row * Video::columns + column) * 2]);
    text += '\n';
  }
  return text;
}

Bytes missing_calls_then_exit() {
  return {
      0xB4, 0x01, 0xCD, 0x21,        // INT 21h 01h: read a character with echo
      0xB4, 0x2A, 0xCD, 0x21,        // INT 21h 2Ah: get the date, provided
      0xB4, 0x01, 0xCD, 0x21,        // INT 21h 01h again
      0xB8, 0x03, 0x00, 0xCD, 0x10,  // INT 10h 00h: set the video mode
      0xB8, 0x0A, 0x00, 0xCD, 0x33,  // INT 33h 0Ah: set the text pointer
      0xB4, 0x4E, 0xCD, 0x21,        // INT 21h 4Eh: find the first matching file
      0xCD, 0x20,                    // end
  };
}

// Function 01h is called twice but listed once, at its first call, and 2Ah is left out because it
// is provided.
std::string missing_calls_report(std::string_view command) {
  std::string report;
  for (const char* call :
       {"INT 21h function 01h (read a character with echo)",
        "INT 10h function 00h (set the video mode)", "INT 33h function 0Ah (set the text pointer)",
        "INT 21h function 4Eh (find the first matching file)"})
    report += std::string(command) + ": the copy called " + call +
              ", which the emulated PC does not provide\n";
  return report;
}

}  // namespace mirald::test
