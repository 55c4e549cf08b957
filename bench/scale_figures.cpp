/*
 * Sets the costs of a 100-line text against those of the largest one, by two kinds of measure.
 * Each copy is built once in `measure`, which also counts the instructions of start-up and of
 * three view routines; these counts go into the table as they are. Times vary from run to run, so
 * they are sampled afterwards in interleaved pairs, the two start-up rows on the stored copies and
 * the copy-making row on the stored texts.
 */
#include "bench/scale_figures.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "bench/bench_texts.h"
#include "bench/counted_run.h"
#include "bench/pairs.h"
#include "bench/program_symbols.h"
#include "bench/routine_call.h"
#include "bench/segment_fields.h"
#include "bench/side_by_side.h"
#include "bench/statistics.h"
#include "maker/copy_maker.h"

namespace mirald::bench {
namespace {

constexpr std::size_t width = 78;
constexpr std::size_t small_lines = 100;
constexpr auto sample_time = std::chrono::milliseconds(50);

using Seconds = std::chrono::duration<double>;
using Clock = std::chrono::steady_clock;

// One text and what was measured on it.
struct Sized {
  Text text;
  std::vector<std::uint8_t> copy;
  std::uint64_t start_instructions = 0;
  std::uint64_t go_end = 0, page_up = 0, page_down = 0;
};

// Seconds per call of `work`, repeated for at least `sample_time` so that
// short calls are timed over many.
double time_per_call(const std::function<void()>& work) {
  // The work runs before the clock is checked, so `calls` is at least 1 and the division holds.
  // Work of 20 ms is still under 50 ms after two calls, stops after the third, and gives 60 / 3 =
  // 20 ms.
  const auto from = Clock::now();
  int calls = 0;
  do {
    work();
    ++calls;
  } while (Clock::now() - from < sample_time);
  return Seconds(Clock::now() - from).count() / calls;
}

// The emulated PC's start-up to the first wait, without the engine's
// teardown.
double start_up_seconds(std::span<const std::uint8_t> copy) {
  PcOptions options;
  options.dir = std::filesystem::temp_directory_path();
  const auto from = Clock::now();
  Pc pc(copy, options);
  Stop stop;
  // The PC runs in slices; any stop other than the end of a slice leaves the loop, and only a wait
  // counts as success.
  while ((stop = pc.run(1'000'000)) == Stop::slice) {
  }
  // Read while `pc` still exists: its destructor runs at the return, after the clock has been
  // read.
  const double seconds = Seconds(Clock::now() - from).count();
  if (stop != Stop::waiting) throw std::runtime_error("the copy did not reach its main loop");
  return seconds;
}

Sized measure(Text text) {
  Sized m{std::move(text), {}, 0, 0, 0, 0};
  // The argument has been moved from, so the copy must be built from `m.text`.
  m.copy = bench_copy(m.text);
  CountedRun run(m.copy, true);
  m.start_instructions = run.start_up();
  RoutineCall call(run.pc().segment_memory());
  // The calls below share one segment and each leaves its state to the next, so their order
  // matters: start-up comes first, then `go_end` brings the view to the last page, from which
  // `page_up` is counted.
  const std::uint16_t last_top = word_at(call.segment(), image::last_top);
  m.go_end = call.call(program_symbol("go_end").address);
  m.page_up = call.call(program_symbol("page_up").address);
  // `top` holds an offset in memory, not in the image, hence `text_start()` with the load offset
  // included. It puts the view back on the first page, so that `page_down` has a page to move to.
  set_word(call.segment(), image::top, text_start());
  m.page_down = call.call(program_symbol("page_down").address);
  set_word(call.segment(), image::top, last_top);
  return m;
}

// The largest copy's time against the small one's, in interleaved pairs,
// after a pair that warms the caches.
Figure paired_row(const std::string& name, int pairs, const std::function<double()>& small,
                  const std::function<double()>& full) {
  // The result of this pair is dropped. The largest copy goes first in both calls, in the order of
  // the labels given to `pairs_text`.
  interleave(1, full, small);
  return {name, pairs_text("largest", "small", interleave(pairs, full, small)), "", Verdict::none};
}

std::string growth(double small, double full) { return "× " + fixed(full / small, 2); }

// `small` and `full` are the printed forms of `a` and `b`, which serve only for the ratio: 100 and
// 250 give "100 → 250 (× 2.50)".
Figure row(const std::string& name, const std::string& small, const std::string& full, double a,
           double b) {
  return {name, small + " → " + full + " (" + growth(a, b) + ")", "", Verdict::none};
}

}  // namespace

Section scale_figures(int runs) {
  const Sized small = measure(lines_of(small_lines, width));
  const Sized full = measure(text_of_size(maker::text_room(), width));
  // Sizes of the texts, not of the copies: 100 lines of 78 characters and CR LF make 8000 bytes.
  const auto bytes_small = static_cast<double>(small.text.size());
  const auto bytes_full = static_cast<double>(full.text.size());
  Section s{"Scale: " + std::to_string(small_lines) + " lines (" + fixed(bytes_small, 0) +
                " bytes) against the largest copy (" + fixed(bytes_full, 0) + " bytes, " +
                growth(bytes_small, bytes_full) + ")",
            {},
            {}};
  // Each timed row takes its own multiple of `runs`: with 5, copy making gets 10 pairs and the
  // emulated PC 20, the warming pair not counted.
  s.figures.push_back(paired_row(
      "copy making (make_copy)", 2 * runs,
      [&] { return time_per_call([&] { bench_copy(small.text); }); },
      [&] { return time_per_call([&] { bench_copy(full.text); }); }));
  s.figures.push_back(
      row("start-up to the first wait, instructions", std::to_string(small.start_instructions),
          std::to_string(full.start_instructions), static_cast<double>(small.start_instructions),
          static_cast<double>(full.start_instructions)));
  s.figures.push_back(paired_row(
      "start-up to the first wait, emulated PC", 4 * runs,
      [&] { return start_up_seconds(small.copy); }, [&] { return start_up_seconds(full.copy); }));
  // One run gives exactly one sample, so `front()` is valid. Each sample writes the copy to a new
  // directory and also waits for the runner to quit, but neither is part of the time.
  s.figures.push_back(paired_row(
      "start to the first full screen, runner", 2 * runs,
      [&] { return runner_starts(small.copy, 1).first_screen.front(); },
      [&] { return runner_starts(full.copy, 1).first_screen.front(); }));
  const auto count_row = [&](const std::string& name, std::uint64_t a, std::uint64_t b) {
    s.figures.push_back(row(name, std::to_string(a), std::to_string(b), static_cast<double>(a),
                            static_cast<double>(b)));
  };
  count_row("End (go_end), instructions", small.go_end, full.go_end);
  count_row("PgUp from the last page (page_up), instructions", small.page_up, full.page_up);
  count_row("PgDn from the first page (page_down), instructions", small.page_down, full.page_down);
  s.notes = {
      "Both texts are lines of 78 characters and CR LF. Times are interleaved pairs, the "
      "largest copy's run and the small one's one after the other; a sample of copy making "
      "repeats it for 50 ms.",
      "The emulated PC's start-up is timed from its construction to the first wait, without the "
      "instruction count; the engine's teardown is left out.",
  };
  return s;
}

}  // namespace mirald::bench
