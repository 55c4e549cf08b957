/*
 * Collects the printer's bytes and passes them to a file, a command or both. Bytes reach print
 * from the printer's callback or from hand_on; the file gets them at once, while job_ gathers them
 * until hand_on runs the command on the whole. Failures are only noted in failures_ on the way,
 * and report_failures writes them out at the end.
 */
#include "cli/printer_output.h"

#include <fstream>
#include <iostream>

#include "cli/print_job.h"
#include "text/visible_text.h"

namespace mirald::cli {
namespace {

// The last few lines of what a failed command said, indented, shown as
// every quoted text is, so that they cannot steer the terminal.
std::string last_lines(std::string_view output) {
  constexpr std::size_t shown = 5;
  std::vector<std::string> lines;
  std::string line;
  for (char c : output) {
    if (c == '\n') {
      // The moved-from string has no promised content, hence the clear before it is used again.
      lines.push_back(std::move(line));
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // Output that does not end in a newline still counts its last piece as a line.
  if (!line.empty()) lines.push_back(std::move(line));
  std::string out;
  const std::size_t first = lines.size() > shown ? lines.size() - shown : 0;
  for (std::size_t i = first; i < lines.size(); ++i) out += "  " + visible_text(lines[i]) + "\n";
  return out;
}

}  // namespace

PrinterOutput::PrinterOutput(std::optional<std::filesystem::path> file,
                             std::vector<std::string> command, std::string program_name)
    : file_(std::move(file)),
      command_(std::move(command)),
      program_name_(std::move(program_name)) {}

void PrinterOutput::take_from(Printer& printer) {
  // The callback keeps `this`, so the object must stay in place for as long as the printer may
  // call it.
  printer.set_output([this](std::string_view bytes) { print(bytes); });
}

void PrinterOutput::hand_on(Printer& printer) {
  if (printer.refusing()) return;
  print(printer.take_new());
  // Without a command print leaves job_ empty, so run_command is not reached with an empty
  // command_.
  if (job_.empty()) return;
  run_command(job_);
  job_.clear();
  // The next job may report a cut of its own; file_cut_ stays set, since the file's limit is for
  // the session.
  job_cut_ = false;
}

void PrinterOutput::print(std::string_view bytes) {
  if (bytes.empty()) return;
  if (file_) append_to_file(bytes);
  if (command_.empty()) return;
  // job_ never grows past max_job, so this cannot wrap. With 6 bytes of room and 10 coming, 6 are
  // kept and the cut is noted once; later bytes of that job find no room and are dropped silently.
  const std::size_t room = max_job - job_.size();
  if (bytes.size() > room && !job_cut_) {
    job_cut_ = true;
    failures_.push_back("a printer job longer than " + std::to_string(max_job >> 20) +
                        " MiB was cut there for the print command " + visible_text(command_[0]) +
                        "\n");
  }
  job_.append(bytes.substr(0, room));
}

void PrinterOutput::append_to_file(std::string_view bytes) {
  // The file takes at most one job's worth in a whole session: a copy that
  // prints in a loop and waits for a key between pieces fills no disk.
  const std::size_t room = max_job - file_bytes_;
  if (bytes.size() > room && !file_cut_) {
    file_cut_ = true;
    failures_.push_back("the printer output longer than " + std::to_string(max_job >> 20) +
                        " MiB was cut there for the printer file " + visible_text(file_->string()) +
                        "\n");
  }
  bytes = bytes.substr(0, room);
  if (bytes.empty()) return;
  file_bytes_ += bytes.size();
  std::ofstream out(*file_, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream buffers, so a full disk may show only at the close; the check has to come after it.
  out.close();
  if (!out)
    failures_.push_back("cannot write the printer output to " + visible_text(file_->string()) +
                        "\n");
}

void PrinterOutput::run_command(std::string_view job) {
  const PrintJobResult result = run_print_job(command_, job);
  if (result.ok) return;
  failures_.push_back("the print command " + visible_text(command_[0]) +
                      " failed with the printer job: " + result.failure + "\n" +
                      last_lines(result.last_output));
}

bool PrinterOutput::report_failures() const {
  // Each message already ends in its newline. The list is not emptied, so a second call would
  // print it again.
  for (const std::string& failure : failures_) std::cerr << program_name_ << ": " << failure;
  return !failures_.empty();
}

}  // namespace mirald::cli
