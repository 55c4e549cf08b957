// The page's server: `web-server PORT` reads the page that `mirald web
// --serve` packed from standard input and serves it on 127.0.0.1 until
// SIGINT or SIGTERM.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "cli/web_page.h"
#include "cli/web_server.h"

namespace {

// Far above the engine's files and a copy: a bound, not a size.
constexpr std::size_t page_limit = 256 << 20;

std::vector<std::uint8_t> read_page() {
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[1 << 16];
  for (;;) {
    const ssize_t n = ::read(0, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw std::runtime_error(std::string("cannot read the page: ") + std::strerror(errno));
    if (n == 0) return bytes;
    if (bytes.size() + std::size_t(n) > page_limit) throw std::runtime_error("a page too large");
    bytes.insert(bytes.end(), block, block + n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int port = -1;
  const std::string_view text = argc == 2 ? argv[1] : "";
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (argc != 2 || error != std::errc() || end != text.data() + text.size() || port < 0 ||
      port > 65535) {
    std::cerr << "usage: web-server PORT < PAGE (started by mirald web --serve)\n";
    return 2;
  }
  try {
    mirald::cli::serve_page(mirald::cli::unpack_page(read_page()), port, std::cout);
  } catch (const std::exception& e) {
    std::cerr << "mirald web: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
