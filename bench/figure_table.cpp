/*
 * Prints sections in two layouts, both from the four texts that cells makes of a figure.
 * print_plain goes over the sections twice, first for the widest text of each column, then to
 * print, so that columns line up across sections. Only print_markdown prints the notes.
 */
#include "bench/figure_table.h"

#include <algorithm>
#include <array>

namespace mirald::bench {
namespace {

const char* verdict_text(Verdict v) {
  switch (v) {
    case Verdict::met:
      return "met";
    case Verdict::missed:
      return "MISSED";
    case Verdict::none:
      break;
  }
  return "";
}

std::array<std::string, 4> cells(const Figure& f) {
  return {f.name, f.value, f.target, verdict_text(f.verdict)};
}

// Columns counted in characters, not bytes: names may hold "×" and "é".
std::size_t width_of(const std::string& s) {
  // Counts the bytes that are not UTF-8 continuation bytes, which have the form 10xxxxxx: "×" is
  // 0xC3 0x97, and only the first counts.
  return static_cast<std::size_t>(std::ranges::count_if(
      s, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

Verdict verdict_of(bool met) { return met ? Verdict::met : Verdict::missed; }

void print_plain(std::ostream& out, const std::vector<Section>& sections) {
  std::array<std::size_t, 4> widths{};
  for (const auto& section : sections)
    for (const auto& figure : section.figures) {
      const auto row = cells(figure);
      for (std::size_t i = 0; i < row.size(); ++i)
        widths[i] = std::max(widths[i], width_of(row[i]));
    }
  for (const auto& section : sections) {
    out << '\n' << section.title << '\n';
    for (const auto& figure : section.figures) {
      const auto row = cells(figure);
      out << ' ';
      // The subtraction cannot wrap, since widths holds the maximum over these same cells. In a
      // column 6 wide, "met" is followed by 4 blanks.
      for (std::size_t i = 0; i < row.size(); ++i)
        out << ' ' << row[i] << std::string(widths[i] - width_of(row[i]) + 1, ' ');
      out << '\n';
    }
  }
}

void print_markdown(std::ostream& out, const std::vector<Section>& sections) {
  for (const auto& section : sections) {
    out << "\n### " << section.title << "\n\n";
    out << "| Figure | Value | Target | |\n|---|---|---|---|\n";
    for (const auto& figure : section.figures) {
      out << '|';
      // Cells are written as they are, so a figure's texts must hold no '|'.
      for (const auto& cell : cells(figure)) out << ' ' << cell << " |";
      out << '\n';
    }
    if (!section.notes.empty()) out << '\n';
    for (const auto& note : section.notes) out << "- " << note << '\n';
  }
}

}  // namespace mirald::bench
