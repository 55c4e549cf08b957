// Texts that the copy scenarios make into copies.
#pragma once

#include <string>

namespace mirald::test {

// `count` lines "Ligne N : ...", 22 to a page.
inline std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += "Ligne " + std::to_string(i) + " : texte de démonstration, page " +
            std::to_string((i - 1) / 22 + 1) + "\n";
  return text;
}

inline const std::string long_text = numbered_lines(100);
inline const std::string five_lines = "un\ndeux\ntrois\nquatre\ncinq\n";

}  // namespace mirald::test
