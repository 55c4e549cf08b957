/*
 * Loads a copy, starts the engine for it and prints what stands in the way. started() turns the
 * constructor's failures into CopyFileError, so start_pc needs a single catch to print the reason
 * and return nullptr. The sandbox check and the printer setting follow once the child exists.
 */
#include "cli/start_pc.h"

#include <iostream>
#include <stdexcept>

#include "cli/copy_file.h"
#include "machine/pc_child.h"
#include "text/visible_text.h"

namespace mirald::cli {

namespace {

std::unique_ptr<PcChild> started(const std::string& copy, const SharedOptions& options,
                                 bool stop_at_idle) {
  std::vector<std::uint8_t> image = load_copy(copy);
  PcOptions pc_options = options.pc_options(copy);
  pc_options.stop_at_idle = stop_at_idle;
  // Only the constructor is inside the try, so errors from load_copy pass through as they are.
  // std::invalid_argument is a logic_error, not a runtime_error, and needs its own handler, which
  // puts the copy's name in front.
  try {
    return std::make_unique<PcChild>(image, pc_options);
  } catch (const std::invalid_argument& error) {
    throw CopyFileError(visible_text(copy) + ": " + error.what());
  } catch (const std::runtime_error& error) {
    throw CopyFileError(error.what());
  }
}

}  // namespace

std::unique_ptr<PcChild> start_pc(std::string_view name, const std::string& copy,
                                  const SharedOptions& options, bool stop_at_idle) {
  std::unique_ptr<PcChild> pc;
  try {
    pc = started(copy, options, stop_at_idle);
  } catch (const CopyFileError& error) {
    std::cerr << name << ": " << error.what() << '\n';
    return nullptr;
  }
  // Before the copy runs at all: said once, and with --require-sandbox
  // nothing runs.
  if (const std::string& missing = pc->missing_layers(); !missing.empty()) {
    if (options.require_sandbox) {
      std::cerr << name << ": --require-sandbox: the sandbox lacks " << visible_text(missing)
                << '\n';
      return nullptr;
    }
    std::cerr << name << ": the sandbox runs without " << visible_text(missing)
              << "; the emulated DOS still keeps the copy to its own two files\n";
  }
  // Set before the PC is handed out, so the printer's state is in place for the caller's first
  // run.
  pc->printer().set_selected(options.printer_selected());
  return pc;
}

}  // namespace mirald::cli
