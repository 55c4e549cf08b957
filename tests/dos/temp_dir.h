// A fresh directory for one DOSBox or shot run, removed with everything in it.
#pragma once

#include "tests/support/temp_dir.h"

namespace mirald::dos_test {

using TempDir = mirald::test::TempDir;

}  // namespace mirald::dos_test
