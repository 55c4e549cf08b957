// The two adapters behind open_cpu_engine, one file each.
#pragma once

#include "machine/cpu_engine.h"

namespace mirald {

std::unique_ptr<CpuEngine> open_unicorn_engine(std::size_t size, std::uint64_t window_begin,
                                               std::uint64_t window_end, const CpuHooks& hooks);
// Only in a build with libx86emu.
std::unique_ptr<CpuEngine> open_interpreter_engine(std::size_t size, std::uint64_t window_begin,
                                                   std::uint64_t window_end, const CpuHooks& hooks);

}  // namespace mirald
