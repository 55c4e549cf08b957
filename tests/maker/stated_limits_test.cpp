// The README and the manual page give the figures of this build: how many
// bytes of text a copy holds, from the image layout, and how many copies
// --split makes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "maker/copy_maker.h"

namespace mirald::test {
namespace {

std::string read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The number that follows `before` in `text`, or -1 when there is none.
long figure_after(const std::string& text, const std::string& before) {
  const std::size_t at = text.find(before);
  if (at == std::string::npos) return -1;
  return std::stol(text.substr(at + before.size()));
}

TEST(StatedLimits, AreThoseOfThisBuild) {
  const std::string room = std::to_string(maker::text_room());
  for (const char* doc : {MIRALD_README, MIRALD_MANUAL}) {
    // The text is broken into lines where the figure may fall.
    std::string flat = read(doc);
    for (char& c : flat)
      if (c == '\n') c = ' ';
    EXPECT_EQ(figure_after(flat, "a copy holds at most "), static_cast<long>(maker::text_room()))
        << doc << ": say that a copy holds at most " << room
        << " bytes of text, as the image layout of this build gives";
  }
  const std::string manual = read(MIRALD_MANUAL);
  EXPECT_NE(manual.find("at most " + std::to_string(maker::max_split_copies) + ". Each"),
            std::string::npos)
      << "mirald(1): --split makes at most " << maker::max_split_copies << " copies";
}

}  // namespace
}  // namespace mirald::test
