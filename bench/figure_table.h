// The benchmarks' results: sections of figures, each with its value and,
// where there is one, its target; printed as a plain table or as Markdown.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace mirald::bench {

enum class Verdict { none, met, missed };

struct Figure {
  std::string name;
  std::string value;
  std::string target;  // empty when the figure has none
  Verdict verdict = Verdict::none;
};

struct Section {
  std::string title;
  std::vector<Figure> figures;
  std::vector<std::string> notes;  // how the figures were taken
};

Verdict verdict_of(bool met);

void print_plain(std::ostream& out, const std::vector<Section>& sections);
void print_markdown(std::ostream& out, const std::vector<Section>& sections);

}  // namespace mirald::bench
