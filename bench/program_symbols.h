// The program's routines and tables as the linker placed them, so that the
// benchmarks can call one routine alone and weigh the code.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace mirald::bench {

struct ProgramSymbol {
  std::string_view name;  // demangled; C++ routines carry their parameter list
  std::uint16_t address;  // memory offset in the program's segment
  std::uint16_t size;     // bytes
};

extern const std::vector<ProgramSymbol> program_symbols;

// Throws std::out_of_range when the program has no such symbol.
const ProgramSymbol& program_symbol(std::string_view name);

}  // namespace mirald::bench
