/*
 * Counts in two ways: CountedRun gives whole turns between waits, and RoutineCall runs one routine
 * alone on a segment's memory. The cost of a part of a turn comes from subtracting the parts
 * measured alone. Each figure function sets up its own memory, so the figures do not affect each
 * other; within one function the order of calls matters, because every turn leaves its changes in
 * the PC's memory.
 */
#include "bench/instruction_figures.h"

#include <algorithm>

#include "bench/bench_texts.h"
#include "bench/counted_run.h"
#include "bench/program_symbols.h"
#include "bench/routine_call.h"
#include "bench/segment_fields.h"
#include "bench/statistics.h"
#include "machine/bios_keys.h"
#include "maker/copy_maker.h"

namespace mirald::bench {
namespace {

constexpr double renderer_target = 8.0;  // instructions per text byte read
constexpr int page_cells = 23 * 80;
// main_loop's own share of a turn: two calls and the jump back.
constexpr std::uint64_t loop_instructions = 3;
constexpr std::size_t prepare_text_bytes = 60'000;
constexpr std::size_t long_text_width = 78;
constexpr int page_step = 22;

// Instructions, and REP repetitions apart.
struct Counted {
  // Kept apart because subtractions between turns use the instructions alone, while the renderer's
  // rates use both.
  std::uint64_t instructions = 0, repetitions = 0;
  double both() const { return static_cast<double>(instructions + repetitions); }
};

std::string counted_text(Counted c) {
  return std::to_string(c.instructions) +
         (c.repetitions ? " + " + std::to_string(c.repetitions) + " REP repetitions" : "");
}

Counted render_counted(CountedRun& run) {
  RoutineCall call(run.pc().segment_memory());
  const std::uint64_t n = call.call(program_symbol("render_text").address);
  return {n, call.repetitions()};
}

std::uint64_t render_cost(CountedRun& run) { return render_counted(run).instructions; }

// The 100 lines fill the 23 rows of a page with text to spare. At width 80 a page reads 22 × 82 +
// 80 = 1884 bytes, so the target of 8 allows 15072 instructions and repetitions together. Without
// a target the verdict stays none.
Figure render_figure(std::size_t width, bool with_target) {
  CountedRun run(bench_copy(lines_of(100, width), false), false);
  const Counted c = render_counted(run);
  const double n = c.both();
  const auto bytes = static_cast<double>(bytes_read_per_page(width));
  Figure f{"render_text, page of " + std::to_string(width) + "-column lines",
           counted_text(c) + " (" + fixed(n / bytes, 2) + " per byte read, " +
               fixed(n / page_cells, 2) + " per cell, repetitions included)",
           with_target ? "≤ " + fixed(renderer_target, 0) + " per byte" : "", Verdict::none};
  if (with_target) f.verdict = verdict_of(n / bytes <= renderer_target);
  return f;
}

std::vector<Figure> idle_figures(bool mouse) {
  CountedRun run(bench_copy(lines_of(100, 80), mouse), mouse);
  const std::uint64_t turn = run.idle_turn();
  // Both counts leave out REP repetitions, so they can be subtracted; render_text runs on the
  // memory that the idle turn left. A turn of 12000 with a render of 11000 leaves 997 for the
  // poll.
  const std::uint64_t poll = turn - render_cost(run) - loop_instructions;
  const std::string with = mouse ? "with a mouse" : "without a mouse";
  return {{"idle poll_input, " + with, std::to_string(poll), "", Verdict::none},
          {"idle turn of the main loop (80-column page), " + with, std::to_string(turn), "",
           Verdict::none}};
}

// prepare_text on a text laid into the segment by hand, as DOS would load
// it: the copy maker takes fewer bytes than this, but the routine does not
// care how the text came there.
Figure prepare_figure() {
  // 60,000 bytes divide evenly into 750 lines of 80 bytes, so there is no shorter last line.
  const Text text = text_of_size(prepare_text_bytes, long_text_width);
  // A whole 64 KiB segment, zero where nothing is copied. The text, its start offset and the two
  // end bytes must fit in it together.
  std::vector<std::uint8_t> loaded(0x10000);
  std::ranges::copy(program_image, loaded.begin() + image::load_offset);
  // copy returns the position after the text, so the two end bytes follow its last byte directly.
  auto end = std::ranges::copy(text, loaded.begin() + text_start()).out;
  *end++ = image::text_end_print;
  *end = image::text_end_show;
  RoutineCall call(loaded);
  const auto n = static_cast<double>(call.call(program_symbol("prepare_text").address));
  return {"prepare_text, " + std::to_string(text.size()) + "-byte text",
          fixed(n, 0) + " (" + fixed(n / static_cast<double>(text.size()), 2) + " per byte)", "",
          Verdict::none};
}

std::vector<Figure> long_text_figures() {
  const Text text = text_of_size(maker::text_room(), long_text_width);
  const std::string size = std::to_string(text.size()) + "-byte text (the largest copy)";
  CountedRun run(bench_copy(text, false), false);
  // Taken while the page is still at the start of the text; the subtractions below let it stand
  // for an idle turn in the middle too.
  const std::uint64_t idle = run.idle_turn();
  const auto line = static_cast<std::uint16_t>(long_text_width + 2);
  // Dividing and multiplying by the line length rounds down to a line's first byte: for 50,000
  // bytes, 25,000 / 80 is 312, and 312 × 80 gives 24,960 past the text's start.
  const auto middle = static_cast<std::uint16_t>(text_start() + text.size() / 2 / line * line);

  RoutineCall alone(run.pc().segment_memory());
  set_word(alone.segment(), image::top, middle);
  const auto page_down = static_cast<double>(alone.call(program_symbol("page_down").address));
  // page_down was called on its own above; the PC's memory gets the same top, so that the key's
  // turn starts from the same place.
  set_word(run.pc().segment_memory(), image::top, middle);
  // When the PC stops for input after the status call that found nothing,
  // the key is seen only after the repaint already due, one loop late: that
  // loop is no part of the command's cost.
  const std::uint64_t key_turn = run.turn_with(*key_named("PgDn"));
  // Measured after the key's turn, so that it prices the page which the command brought up.
  const std::uint64_t new_page = render_cost(run);
  // An excess as large as a whole repaint is taken as a second repaint, which works as long as the
  // command itself costs less than one.
  const bool seen_late = key_turn - idle >= new_page;
  // With idle 12000, new_page 11000 and key_turn 24500, the excess of 12500 counts as late, and
  // the command costs 12500 - 11003 = 1497. A key_turn of 13497 is not late and gives 1497 as
  // well.
  const std::uint64_t command = key_turn - idle - (seen_late ? new_page + loop_instructions : 0);

  // The rate for page_down is over the 22 lines that it passes, 22 × 80 = 1760 bytes.
  return {
      {"start-up to the first wait, " + size, std::to_string(run.start_up()), "", Verdict::none},
      {"page_down in the middle of the " + size,
       fixed(page_down, 0) + " (" + fixed(page_down / (page_step * line), 2) + " per byte passed)",
       "", Verdict::none},
      {"PgDn there, beyond an idle turn", std::to_string(command), "", Verdict::none},
      {"from PgDn there to the next wait" + std::string(seen_late ? " (two repaints)" : ""),
       std::to_string(key_turn), "", Verdict::none},
  };
}

}  // namespace

Section instruction_figures() {
  Section s{"Instructions executed (exact counts)", {}, {}};
  // The three widths read 1884, 414 and 4524 bytes for the same 1840 cells, which shows the cost
  // per byte apart from the cost per cell. Only the first is held to the target.
  s.figures.push_back(render_figure(80, true));
  s.figures.push_back(render_figure(16, false));
  s.figures.push_back(render_figure(200, false));
  for (bool mouse : {true, false})
    for (auto& f : idle_figures(mouse)) s.figures.push_back(std::move(f));
  s.figures.push_back(prepare_figure());
  for (auto& f : long_text_figures()) s.figures.push_back(std::move(f));
  s.notes = {
      "Counted by a code hook over the program's segment. A turn runs from one stop of the "
      "emulated PC for input to the next; a single routine is called alone on the CPU engine, "
      "on the memory that the copy's start-up left, and counted up to its return.",
      "idle poll_input = idle turn - render_text - 3 (main_loop's two calls and its jump). A "
      "command's cost is the turn that reads its key less an idle turn; where the PC stops after "
      "the status call that found no key, the key is read one loop late, and that loop's "
      "render_text and 3 are taken out too.",
      "A REP string instruction counts as one instruction; its further runs, one for each "
      "element that CX counts, are counted apart as REP repetitions (and left out of the other "
      "rows' counts).",
      "A page of lines of w characters and CR LF reads 22 (w + 2) bytes, and the 23rd line up to "
      "its 80th cell; it always writes 23 x 80 = 1840 cells.",
  };
  return s;
}

}  // namespace mirald::bench
