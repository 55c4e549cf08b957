// Calls of the PC's services through their interrupt tables as a program
// makes them, without a CPU: DS at one segment of the PC's memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "machine/service_table.h"
#include "machine/services.h"

namespace mirald::test {

class ServiceCalls {
 public:
  static constexpr std::uint16_t data_segment = 0x1000;

  explicit ServiceCalls(const ServicesOptions& options = {}, std::uint8_t fill = 0)
      : memory(0x110000, fill), services(memory.data(), options) {}

  // The registers as the service left them; its answer in `answer`.
  Regs call(std::uint8_t interrupt, Regs regs) {
    regs.ds = data_segment;
    answer = serve(services, interrupt, regs);
    return regs;
  }

  std::span<std::uint8_t> segment() const { return services.segment(data_segment); }

  std::vector<std::uint8_t> memory;
  Services services;
  Answer answer = Answer::done;
};

}  // namespace mirald::test
