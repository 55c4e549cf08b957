// The two adapters behind open_cpu_engine, one file each.
#pragma once

#include "machine/cpu_engine.h"

namespace mirald {

std::unique_ptr<CpuEngine> open_unicorn_engine(std::size_t size, std::uint64_t window_begin,
                                               std::uint64_t window_end, const CpuHooks& hooks);
// Only in the programs that link mirald_interpreter (tests and fuzzers, in
// a build with libx86emu), null elsewhere: mirald itself carries Unicorn
// alone and loads no libx86emu at its start.
[[gnu::weak]] std::unique_ptr<CpuEngine> open_interpreter_engine(std::size_t size,
                                                                 std::uint64_t window_begin,
                                                                 std::uint64_t window_end,
                                                                 const CpuHooks& hooks);

}  // namespace mirald
