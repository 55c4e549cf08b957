/*
 * Sets the services up over one block of PC memory and copies bytes in and out of it by segment
 * and offset.
 */
#include "machine/services.h"

namespace mirald {

// Members are built in the order of their declaration, so `memory` is set before `video` takes it
// and `keyboard` exists before `dos` does.
Services::Services(std::uint8_t* pc_memory, const ServicesOptions& options)
    : memory(pc_memory),
      video(memory, options.mono, options.screen_attr),
      mouse(options.mouse),
      dos(keyboard, memory, options.drive, options.dir, options.read_only) {}

std::span<std::uint8_t> Services::segment(std::uint16_t seg) const {
  // Segment B800h starts at B8000h; the last one, FFFFh, ends at 10FFEFh.
  return std::span(memory + std::size_t{seg} * 16, 0x10000);
}

void Services::write(std::uint16_t seg, std::uint16_t offset, std::span<const std::uint8_t> bytes) {
  const auto memory = segment(seg);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    memory[static_cast<std::uint16_t>(offset + i)] = bytes[i];
  if (!bytes.empty()) code_written = true;
}

std::vector<std::uint8_t> Services::read(std::uint16_t seg, std::uint16_t offset,
                                         std::size_t count) const {
  const auto memory = segment(seg);
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = memory[static_cast<std::uint16_t>(offset + i)];
  return bytes;
}

}  // namespace mirald
