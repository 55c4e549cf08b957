/*
 * Keeps one path for the whole process: it begins as MIRALD_BINARY, and the setter replaces it for
 * later readers.
 */
#include "bench/mirald_binary.h"

#include <utility>

namespace mirald::bench {
namespace {

std::string& binary() {
  static std::string path = MIRALD_BINARY;
  return path;
}

}  // namespace

const std::string& mirald_binary() { return binary(); }

void set_mirald_binary(std::string path) { binary() = std::move(path); }

}  // namespace mirald::bench
