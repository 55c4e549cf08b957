// The state of the PC's services as bytes. The child process that runs the
// engine and its parent each keep a keyboard, mouse, printer and screen
// state; before each run the parent hands over what the user did, and
// after it the child hands back what the program made of it all.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/mouse.h"
#include "machine/printer.h"
#include "machine/video.h"

namespace mirald {

class WireOut {
 public:
  void put(std::uint64_t value, int bytes);
  void put(std::string_view bytes);
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Throws WireError when the bytes end early or say what cannot be.
struct WireError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class WireIn {
 public:
  explicit WireIn(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
  std::uint64_t get(int bytes);
  std::string_view get_bytes(std::size_t count);
  bool done() const { return rest_.empty(); }

 private:
  std::span<const std::uint8_t> rest_;
};

struct ServiceState {
  static void save(const Keyboard& keyboard, WireOut& out);
  static void load(Keyboard& keyboard, WireIn& in);
  static void save(const Mouse& mouse, WireOut& out);
  static void load(Mouse& mouse, WireIn& in);
  // The printer's settings and whether it is refusing; its bytes go apart.
  static void save(const Printer& printer, WireOut& out);
  static void load(Printer& printer, WireIn& in);
  // The screen of the current mode with the rest.
  static void save(const Video& video, WireOut& out);
  static void load(Video& video, WireIn& in);
  // The functions the program called that the PC does not provide.
  static void save(const std::vector<ServiceFunction>& missing, WireOut& out);
  static void load(std::vector<ServiceFunction>& missing, WireIn& in);
  // Bytes that the printer took on the other side.
  static void took(Printer& printer, std::string_view bytes);
};

}  // namespace mirald
