// A directory of its own for each test, removed with everything in it.
#pragma once

#include "tests/support/temp_dir.h"

namespace mirald::cli::testing {

using TempDir = mirald::test::TempDir;

}  // namespace mirald::cli::testing
