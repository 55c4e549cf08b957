// The service wrappers against services that garble all that their
// interfaces leave undefined: a probe calls them where the compiler may
// keep a value in a register across a call, and must come through.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>

#include "machine/bios_keys.h"
#include "machine/pc.h"
#include "tests/support/temp_dir.h"

namespace mirald {
extern const std::span<const std::uint8_t> service_probe;
}

namespace mirald::test {
namespace {

TEST(ServiceWrappers, DeclareAllThatTheServicesHandBackOrChange) {
  TempDir dir;
  PcOptions options;
  options.dir = dir.path();
  options.strict_services = true;
  options.any_file_name = true;  // the probe's own PROBE.TMP
  Pc pc(service_probe, options);
  // The probe polls for a key that is not there yet, then gets one.
  ASSERT_EQ(pc.run(20000), Stop::slice) << pc.crash_message();
  pc.keyboard().push(*key_named("a"));
  ASSERT_EQ(pc.run(1000000), Stop::ended) << pc.crash_message();
  EXPECT_EQ(pc.exit_code(), 0) << "1: the seek's DX reused, 2: the key status's AX reused";
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "PROBE.TMP"));
}

}  // namespace
}  // namespace mirald::test
