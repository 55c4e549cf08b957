/*
 * Gets the size of the code region by taking what lies before and after it from program_image, and
 * rates it against a multiple of the original's size. It then lists the largest routines from
 * program_symbols, which carry no verdict.
 */
#include "bench/code_size_figures.h"

#include <algorithm>

#include "bench/program_symbols.h"
#include "bench/statistics.h"
#include "maker/program_image.h"
#include "program/core/image_layout.h"

namespace mirald::bench {
namespace {

// The original image's code region, image offsets 0x620 to 0xCA1.
constexpr double original_code = 1666;
// Twice 1666 allows 3332 bytes, and a region of exactly that size still meets the target.
constexpr double allowed_ratio = 2;
constexpr std::size_t heaviest_shown = 6;
constexpr std::size_t code_end_bytes = 2;  // the CR LF after the code

}  // namespace

Section code_size_figures() {
  const auto code = static_cast<double>(program_image.size() - image::code - code_end_bytes);
  Section s{"Code size", {}, {}};
  s.figures.push_back(
      {"code region (image offset 0x620 up to the CR LF before the text)",
       fixed(code, 0) + " bytes (" + fixed(code / original_code, 2) + " × the original 1666)",
       "≤ " + fixed(allowed_ratio * original_code, 0) + " bytes",
       verdict_of(code <= allowed_ratio * original_code)});
  std::vector<ProgramSymbol> routines;
  // Symbol addresses count from the segment's start and image::code from the image's, so
  // load_offset is added before they are compared.
  std::ranges::copy_if(program_symbols, std::back_inserter(routines), [](const ProgramSymbol& p) {
    return p.address >= image::load_offset + image::code;
  });
  std::ranges::sort(routines, std::greater{}, &ProgramSymbol::size);
  // The minimum keeps resize from adding empty entries when there are fewer routines than
  // heaviest_shown.
  routines.resize(std::min(routines.size(), heaviest_shown));
  for (const auto& r : routines)
    s.figures.push_back({"  " + std::string(r.name.substr(0, r.name.find('('))),
                         std::to_string(r.size) + " bytes", "", Verdict::none});
  s.notes = {
      "The code region holds the routines and their constant data; the sizes of single "
      "routines come from the linked program's symbols."};
  return s;
}

}  // namespace mirald::bench
