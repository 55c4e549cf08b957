// A fresh directory for one test, and the files the tests read and write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace mirald::maker::test {

using TempDir = mirald::test::TempDir;

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path);

}  // namespace mirald::maker::test
