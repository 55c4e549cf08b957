// A fresh directory for one test, removed with everything in it.
#pragma once

#include "tests/support/temp_dir.h"
