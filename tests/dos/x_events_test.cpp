// The X events that carry a shot script to DOSBox, and the pixel counts
// that land a move in the same place relative to the band without motion.
#include "tests/dos/x_events.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>

namespace mirald::test {
namespace {

struct Mapped {
  std::string token;
  std::vector<std::string> words;
};

void PrintTo(const Mapped& m, std::ostream* out) { *out << m.token; }

class Tokens : public ::testing::TestWithParam<Mapped> {};

TEST_P(Tokens, BecomeTheseXdotoolWords) {
  EXPECT_EQ(xdotool_words(GetParam().token), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Events, Tokens,
    ::testing::Values(Mapped{"press:left", {"mousedown", "1"}},
                      Mapped{"release:right", {"mouseup", "3"}},
                      Mapped{"press:middle", {"mousedown", "2"}},
                      Mapped{"click:right", {"mousedown", "3", "sleep", "0.04", "mouseup", "3"}},
                      Mapped{"move:1", {"mousemove_relative", "--", "0", "15"}},
                      Mapped{"move:-2", {"mousemove_relative", "--", "0", "-31"}},
                      Mapped{"F1", {"key", "F1"}}, Mapped{"PgDn", {"key", "Next"}},
                      Mapped{"C-PgUp", {"key", "ctrl+Prior"}}, Mapped{"Esc", {"key", "Escape"}},
                      Mapped{"Enter", {"key", "Return"}}, Mapped{"h", {"key", "h"}},
                      Mapped{"?", {"key", "question"}}),
    [](const auto& info) {
      std::string name;
      for (const char c : info.param.token)
        name += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c)
                : c == '-'                                  ? std::string("Minus")
                : c == '?'                                  ? std::string("QuestionMark")
                                                            : std::string("_");
      return name;
    });

// DOSBox's driver: 0.5 units a pixel, 1.0278 times that past one pixel,
// y reported cut to a whole unit. From the rest position y 16, shot puts
// the pointer at 16 + 8 * rows; both must fall on the same side of the
// band 8..16.
TEST(MovePixels, LandOnTheSameSideOfTheBandAsShot) {
  for (int rows = -3; rows <= 3; ++rows) {
    const int pixels = move_pixels(rows);
    const double moved = pixels * 0.5 * (pixels > 1 || pixels < -1 ? 1.0278 : 1.0);
    const int dosbox_y = static_cast<int>(16 + moved);
    const int shot_y = 16 + 8 * rows;
    auto side = [](int y) { return y < 8 ? -1 : y > 16 ? 1 : 0; };
    EXPECT_EQ(side(dosbox_y), side(shot_y)) << rows << " rows, " << pixels << " pixels";
  }
}

TEST(UnsendableTokens, AreRefused) {
  for (const char* token : {"C-Break", "click:nose", "move:x", "Nope", "%"})
    EXPECT_THROW(xdotool_words(token), std::invalid_argument) << token;
}

}  // namespace
}  // namespace mirald::test
