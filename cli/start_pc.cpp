#include "cli/start_pc.h"

#include <stdexcept>

#include "cli/copy_file.h"

namespace mirald::cli {

std::unique_ptr<Pc> start_pc(const std::string& copy, const SharedOptions& options) {
  std::vector<std::uint8_t> image = load_copy(copy);
  std::unique_ptr<Pc> pc;
  try {
    pc = std::make_unique<Pc>(image, options.pc_options(copy));
  } catch (const std::invalid_argument& error) {
    throw CopyFileError(copy + ": " + error.what());
  }
  pc->printer().set_selected(options.printer_selected());
  return pc;
}

}  // namespace mirald::cli
