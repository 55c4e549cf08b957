#include "cli/start_pc.h"

#include <iostream>
#include <stdexcept>

#include "cli/copy_file.h"
#include "machine/pc_child.h"
#include "text/visible_text.h"

namespace mirald::cli {

namespace {

std::unique_ptr<Machine> started(const std::string& copy, const SharedOptions& options) {
  std::vector<std::uint8_t> image = load_copy(copy);
  try {
    return std::make_unique<PcChild>(image, options.pc_options(copy));
  } catch (const std::invalid_argument& error) {
    throw CopyFileError(visible_text(copy) + ": " + error.what());
  } catch (const std::runtime_error& error) {
    throw CopyFileError(error.what());
  }
}

}  // namespace

std::unique_ptr<Machine> start_pc(std::string_view name, const std::string& copy,
                                  const SharedOptions& options) {
  std::unique_ptr<Machine> pc;
  try {
    pc = started(copy, options);
  } catch (const CopyFileError& error) {
    std::cerr << name << ": " << error.what() << '\n';
    return nullptr;
  }
  pc->printer().set_selected(options.printer_selected());
  return pc;
}

}  // namespace mirald::cli
