// Hands the bytes that the emulated printer took on to the host: appended
// to a file, or given as one job on the standard input of a command whose
// own output never reaches the terminal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/printer.h"

namespace mirald::cli {

class PrinterOutput {
 public:
  // `command` is a program and its arguments, looked up in PATH and run
  // without a shell; empty for none.
  PrinterOutput(std::optional<std::filesystem::path> file, std::vector<std::string> command,
                std::string program_name);

  // Makes the printer hand its bytes over as they come.
  void take_from(Printer& printer);

  // Called when the program waits for input: what the printer took since
  // the last call is one job. A job still being retried is left for later.
  void hand_on(Printer& printer);

  // A command's job is kept up to this many bytes, and the file takes as
  // many in a session; the rest is not printed.
  static constexpr std::size_t max_job = std::size_t{16} << 20;

  // What went wrong is kept until the terminal is the shell's again: each
  // failure on stderr after the program's name, with the last lines the
  // print command wrote. True when there was any.
  bool report_failures() const;

 private:
  std::optional<std::filesystem::path> file_;
  std::vector<std::string> command_;
  std::string program_name_;  // before each message on stderr
  std::vector<std::string> failures_;
  std::string job_;  // for the command
  bool job_cut_ = false;
  std::size_t file_bytes_ = 0;  // appended to the file in this session
  bool file_cut_ = false;
  // Bytes of the job under way: to the file at once, kept for the command.
  void print(std::string_view bytes);
  void append_to_file(std::string_view bytes);
  void run_command(std::string_view job);
};

}  // namespace mirald::cli
