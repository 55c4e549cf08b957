// Arbitrary bytes from the terminal: the parser takes them all and gives the
// same events whether they come at once, a byte at a time, or in slices.
//
// Input: the first byte sets the slice length, the rest is the stream.
#include <span>
#include <string>
#include <vector>

#include "terminal/input_parser.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

using mirald::terminal::InputEvent;
using mirald::terminal::InputParser;
using mirald::terminal::MouseEvent;
using mirald::test::check;

std::vector<InputEvent> in_slices(std::span<const std::uint8_t> stream, std::size_t slice) {
  InputParser parser;
  std::vector<InputEvent> events;
  while (!stream.empty()) {
    const auto part = stream.first(std::min(slice, stream.size()));
    parser.feed(part, events);
    stream = stream.subspan(part.size());
  }
  parser.flush(events);
  check(!parser.pending(), "nothing is left pending after a flush");
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mirald::test::FuzzBytes in({data, size});
  const std::size_t slice = in.byte() % 7 + 2;
  const auto stream = in.rest();

  const std::vector<InputEvent> whole = mirald::terminal::parse_input(stream);
  check(whole.size() <= stream.size(), "no more events than bytes");
  for (const InputEvent& event : whole) {
    if (const auto* mouse = std::get_if<MouseEvent>(&event))
      check(mouse->row >= 0 && mouse->column >= 0, "mouse reports lie on the screen");
  }
  check(in_slices(stream, 1) == whole, "a byte at a time gives the same events");
  check(in_slices(stream, slice) == whole, "slices give the same events");
  return 0;
}
