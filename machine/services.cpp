#include "machine/services.h"

namespace mirald {

Services::Services(std::uint8_t* pc_memory, const ServicesOptions& options)
    : memory(pc_memory),
      video(memory, options.mono, options.screen_attr),
      mouse(options.mouse),
      dos(keyboard, memory, options.drive, options.dir, options.read_only) {}

std::span<std::uint8_t> Services::segment(std::uint16_t seg) const {
  return std::span(memory + std::size_t{seg} * 16, 0x10000);
}

}  // namespace mirald
