/*
 * Looks a symbol up by its exact name, one entry after another, and returns a reference into the
 * table itself.
 */
#include "bench/program_symbols.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace mirald::bench {

const ProgramSymbol& program_symbol(std::string_view name) {
  const auto found = std::ranges::find(program_symbols, name, &ProgramSymbol::name);
  if (found == program_symbols.end())
    throw std::out_of_range("the program has no symbol " + std::string(name));
  return *found;
}

}  // namespace mirald::bench
