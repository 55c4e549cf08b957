// The mirald that the benchmarks run: the one built beside them, or another
// build given with --mirald, so that two builds can be set side by side.
#pragma once

#include <string>

namespace mirald::bench {

const std::string& mirald_binary();
void set_mirald_binary(std::string path);

}  // namespace mirald::bench
