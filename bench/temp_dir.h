// A directory of its own for one benchmark run, removed with everything in
// it when the run is over.
#pragma once

#include "tests/support/temp_dir.h"

namespace mirald::bench {

using TempDir = mirald::test::TempDir;

}  // namespace mirald::bench
