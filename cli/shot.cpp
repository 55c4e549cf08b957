/*
 * Runs the machine from stop to stop, handing it one token at each wait, until the script or the
 * program is done or a limit is hit.
 */
#include "cli/shot.h"

#include <string>

namespace mirald::cli {

ShotResult run_script(Machine& pc, std::span<const Token> script, std::uint64_t budget,
                      const std::function<void()>& on_waiting,
                      std::chrono::steady_clock::duration time_limit) {
  ShotResult result;
  while (true) {
    // Taken anew on each pass: the budget and the time limit cover one call of run, not the whole
    // script.
    const auto start = std::chrono::steady_clock::now();
    switch (pc.run(budget, time_limit)) {
      case Stop::waiting:
        if (on_waiting) on_waiting();
        // Tested before delivering, so a script of two tokens returns at the third wait, when the
        // program has dealt with both.
        if (result.tokens_used == script.size()) {
          result.outcome = ShotResult::Outcome::waiting;
          return result;
        }
        deliver(pc, script[result.tokens_used++]);
        break;
      case Stop::ended:
        if (on_waiting) on_waiting();
        result.outcome = ShotResult::Outcome::ended;
        return result;
      // Uses up no token; the machine runs on with a full budget.
      case Stop::idle:
        break;
      case Stop::slice:
        result.outcome = ShotResult::Outcome::over_budget;
        // Both limits stop the run as a slice, so the elapsed time tells which message fits.
        result.message =
            std::chrono::steady_clock::now() - start >= time_limit
                ? "the program ran for " +
                      std::to_string(
                          std::chrono::duration_cast<std::chrono::seconds>(time_limit).count()) +
                      " s without waiting for input"
                : "the program ran " + std::to_string(budget) + " blocks without waiting for input";
        return result;
      case Stop::crashed:
        result.outcome = ShotResult::Outcome::crashed;
        result.message = pc.crash_message();
        return result;
    }
  }
}

}  // namespace mirald::cli
