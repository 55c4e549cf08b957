// Runs small programs on an emulated PC whose files live in a temporary
// directory, and reads back what they stored.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "machine/pc.h"
#include "tests/machine/code16.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {

// Where the test programs store their results.
constexpr std::uint16_t results = 0x4000;

struct CallResult {
  std::uint16_t ax, bx, cx, dx, flags;
  bool carry() const { return flags & 0x0001; }
  bool zero() const { return flags & 0x0040; }
};

class PcHarness : public ::testing::Test {
 protected:
  TempDir dir;

  PcOptions options() const {
    PcOptions o;
    o.dir = dir.path();
    // The programs here are the tests' own, with names of their own.
    o.any_file_name = true;
    return o;
  }

  std::unique_ptr<Pc> load(const Code& code) { return load(code, options()); }
  std::unique_ptr<Pc> load(const Code& code, const PcOptions& o) {
    return std::make_unique<Pc>(code.image(), o);
  }

  static std::uint16_t word(Pc& pc, std::uint16_t addr) {
    const auto m = pc.segment_memory();
    return static_cast<std::uint16_t>(m[addr] | m[addr + 1] << 8);
  }

  // Sets AX to DX, makes the call and stores every result register.
  static Code& call(Code& code, std::uint8_t intno, std::uint16_t ax, std::uint16_t bx = 0,
                    std::uint16_t cx = 0, std::uint16_t dx = 0) {
    return code.mov(R16::ax, ax)
        .mov(R16::bx, bx)
        .mov(R16::cx, cx)
        .mov(R16::dx, dx)
        .interrupt(intno)
        .store_flags(results + 8)
        .store(R16::ax, results)
        .store(R16::bx, results + 2)
        .store(R16::cx, results + 4)
        .store(R16::dx, results + 6);
  }

  static CallResult result(Pc& pc, std::uint16_t at = results) {
    return {word(pc, at), word(pc, at + 2), word(pc, at + 4), word(pc, at + 6), word(pc, at + 8)};
  }

  // One call on a fresh PC, run to its end.
  CallResult call_once(Pc& pc) {
    EXPECT_EQ(pc.run(1'000'000), Stop::ended) << pc.crash_message();
    return result(pc);
  }
  CallResult call_once(std::uint8_t intno, std::uint16_t ax, std::uint16_t bx = 0,
                       std::uint16_t cx = 0, std::uint16_t dx = 0) {
    Code code;
    call(code, intno, ax, bx, cx, dx).exit();
    auto pc = load(code);
    return call_once(*pc);
  }
};

}  // namespace mirald::test
