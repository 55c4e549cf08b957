#include "bench/scale_figures.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "bench/bench_texts.h"
#include "bench/counted_run.h"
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
  double make_seconds = 0;
  double start_seconds = 0;
  double first_screen = 0;
  std::uint64_t start_instructions = 0;
  std::uint64_t go_end = 0, page_up = 0, page_down = 0;
};

// Seconds per call of `work`, the median of `runs` samples; a sample
// repeats the call for at least `sample_time`, so that short calls are
// timed over many. A first sample, which warms the caches, is left out.
double time_per_call(int runs, const std::function<void()>& work) {
  std::vector<double> samples;
  for (int i = 0; i <= runs; ++i) {
    const auto from = Clock::now();
    int calls = 0;
    do {
      work();
      ++calls;
    } while (Clock::now() - from < sample_time);
    if (i > 0) samples.push_back(Seconds(Clock::now() - from).count() / calls);
  }
  return median(samples);
}

Sized measure(Text text, int runs) {
  Sized m{std::move(text), {}, 0, 0, 0, 0, 0, 0, 0};
  m.copy = bench_copy(m.text);
  m.make_seconds = time_per_call(runs, [&] { bench_copy(m.text); });
  // Only the run is timed, not the engine's teardown; the first run warms up.
  std::vector<double> starts;
  for (int i = 0; i <= runs; ++i) {
    PcOptions options;
    options.dir = std::filesystem::temp_directory_path();
    const auto from = Clock::now();
    Pc pc(m.copy, options);
    Stop stop;
    while ((stop = pc.run(1'000'000)) == Stop::slice) {
    }
    if (stop != Stop::waiting) throw std::runtime_error("the copy did not reach its main loop");
    if (i > 0) starts.push_back(Seconds(Clock::now() - from).count());
  }
  m.start_seconds = median(starts);
  m.first_screen = median(runner_starts(m.copy, runs).first_screen);

  CountedRun run(m.copy, true);
  m.start_instructions = run.start_up();
  RoutineCall call(run.pc().segment_memory());
  const std::uint16_t last_top = word_at(call.segment(), image::last_top);
  m.go_end = call.call(program_symbol("go_end").address);
  m.page_up = call.call(program_symbol("page_up").address);
  set_word(call.segment(), image::top, text_start());
  m.page_down = call.call(program_symbol("page_down").address);
  set_word(call.segment(), image::top, last_top);
  return m;
}

std::string growth(double small, double full) { return "× " + fixed(full / small, 2); }

Figure row(const std::string& name, const std::string& small, const std::string& full, double a,
           double b) {
  return {name, small + " → " + full + " (" + growth(a, b) + ")", "", Verdict::none};
}

}  // namespace

Section scale_figures(int runs) {
  const Sized small = measure(lines_of(small_lines, width), runs);
  const Sized full = measure(text_of_size(maker::text_room(), width), runs);
  const auto bytes_small = static_cast<double>(small.text.size());
  const auto bytes_full = static_cast<double>(full.text.size());
  Section s{"Scale: " + std::to_string(small_lines) + " lines (" + fixed(bytes_small, 0) +
                " bytes) against the largest copy (" + fixed(bytes_full, 0) + " bytes, " +
                growth(bytes_small, bytes_full) + ")",
            {},
            {}};
  s.figures.push_back(row("copy making (make_copy)", duration(small.make_seconds),
                          duration(full.make_seconds), small.make_seconds, full.make_seconds));
  s.figures.push_back(
      row("start-up to the first wait, instructions", std::to_string(small.start_instructions),
          std::to_string(full.start_instructions), static_cast<double>(small.start_instructions),
          static_cast<double>(full.start_instructions)));
  s.figures.push_back(row("start-up to the first wait, emulated PC", duration(small.start_seconds),
                          duration(full.start_seconds), small.start_seconds, full.start_seconds));
  s.figures.push_back(row("start to the first full screen, runner", duration(small.first_screen),
                          duration(full.first_screen), small.first_screen, full.first_screen));
  const auto count_row = [&](const std::string& name, std::uint64_t a, std::uint64_t b) {
    s.figures.push_back(row(name, std::to_string(a), std::to_string(b), static_cast<double>(a),
                            static_cast<double>(b)));
  };
  count_row("End (go_end), instructions", small.go_end, full.go_end);
  count_row("PgUp from the last page (page_up), instructions", small.page_up, full.page_up);
  count_row("PgDn from the first page (page_down), instructions", small.page_down, full.page_down);
  s.notes = {
      "Both texts are lines of 78 characters and CR LF. Times are medians of the runs; a sample "
      "of copy making repeats it for 50 ms.",
      "The emulated PC's start-up is timed from its construction to the first wait, without the "
      "instruction count; the engine's teardown is left out.",
  };
  return s;
}

}  // namespace mirald::bench
