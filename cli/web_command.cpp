// `mirald web COPY.COM -o DIR` writes a page that runs the copy in a
// browser; `--serve` serves it on the loopback address instead.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/copy_file.h"
#include "cli/option_scanner.h"
#include "cli/usage_error.h"
#include "cli/web_page.h"
#include "maker/copy_reader.h"
#include "maker/make_error.h"
#include "text/visible_text.h"

namespace mirald::cli {
namespace {

constexpr std::string_view command = "mirald web";
constexpr std::string_view synopsis =
    "usage: mirald web COPY.COM -o DIR\n"
    "       mirald web COPY.COM --serve [--port N]\n"
    "writes a page that runs the copy in a browser into DIR, or serves it\n"
    "on 127.0.0.1 until Ctrl-C.\n";

// The two optionals keep an option that was not given apart from one given as "" or 0: parse()
// refuses an empty DIR and counts --port 0 as given.
struct Request {
  bool help = false;
  std::string copy;
  std::optional<std::string> output;
  bool serve = false;
  std::optional<int> port;
};

// The whole text has to be the number: "80x" stops short of the end, "" and "+80" give an error,
// "-1" and "99999" fall outside the range.
int port_number(const std::string& text) {
  int port = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
    throw UsageError("--port takes a number from 0 to 65535, not '" + visible_text(text) + "'");
  return port;
}

// The setters keep a reference to `r`, so the table may be used only while that Request lives.
OptionTable options(Request& r) {
  using enum Option::Takes;
  using Value = const std::string&;
  return {
      {"--output", "-o", value, "DIR", "the directory to write the page into",
       [&](Value dir) { r.output = dir; }},
      {"--serve",
       {},
       nothing,
       {},
       "serve the page on 127.0.0.1 instead",
       [&](Value) { r.serve = true; }},
      {"--port",
       {},
       value,
       "N",
       "the port to serve on; 0, the default, takes a free one",
       [&](Value n) { r.port = port_number(n); }},
  };
}

std::string help() {
  Request unused;
  return help_text(synopsis, options(unused));
}

Request parse(std::span<const std::string> args) {
  Request r;
  const OptionTable table = options(r);
  const CommandLine line = scan_options(args, table);
  r.help = line.help;
  r.copy = line.single_operand("no copy named");
  // Help leaves before the checks below, or `mirald web --help` would be refused for naming
  // neither -o nor --serve.
  if (r.help) return r;
  if (r.output && r.output->empty()) throw UsageError("an empty output directory name");
  // Equal means that both or neither were given. Past this line exactly one is set, so
  // web_command() can choose by `output` alone.
  if (r.output.has_value() == r.serve) throw UsageError("give either -o DIR or --serve");
  if (r.port && !r.serve) throw UsageError("--port goes with --serve");
  return r;
}

// Hands the page to the server program on its standard input, a file in
// memory, and becomes it: Ctrl-C and the caller's signals reach the server
// itself. Returns only when that fails.
void become_server(const std::vector<PageFile>& page, int port) {
  const std::filesystem::path server = server_program();
  const std::vector<std::uint8_t> packed = pack_page(page);
  const int fd = memfd_create("mirald-page", 0);
  std::size_t done = 0;
  // A write may take only part of the bytes, so each round goes on from `done`.
  while (fd >= 0 && done < packed.size()) {
    const ssize_t n = ::write(fd, packed.data() + done, packed.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  // The writes left the offset at the end; without the rewind the server would read an empty page.
  if (fd < 0 || done < packed.size() || ::lseek(fd, 0, SEEK_SET) != 0 || ::dup2(fd, 0) < 0)
    throw std::runtime_error(std::string("cannot hand the page to its server: ") +
                             std::strerror(errno));
  ::close(fd);
  // A successful exec discards this process's stream buffers unwritten, so text still held here
  // would be lost.
  std::cout.flush();
  const std::string port_text = std::to_string(port);
  ::execl(server.c_str(), server.c_str(), port_text.c_str(), static_cast<char*>(nullptr));
  throw std::runtime_error("cannot start " + visible_text(server.string()) + ": " +
                           std::strerror(errno));
}

}  // namespace

// Ends with 2 on a CopyFileError or MakeError and with 1 on other runtime errors, such as no
// directory of engine files or a server that does not start. After a successful --serve nothing
// here returns: the caller sees the server's own exit status.
int web_command(std::span<const std::string> args) {
  Request request;
  if (const auto status =
          read_command_line(command, synopsis, help, request, [&] { return parse(args); }))
    return *status;
  try {
    const SoundCopy copy = load_sound_copy(request.copy);
    // The page is complete in memory before anything is written, so when page_assets() throws, DIR
    // is still untouched.
    const std::vector<PageFile> page = make_page(copy.bytes, copy.description, page_assets());
    if (request.output)
      write_page(page, *request.output);
    else
      become_server(page, request.port.value_or(0));
  } catch (const CopyFileError& e) {
    std::cerr << command << ": " << e.what() << '\n';
    return 2;
  } catch (const maker::MakeError& e) {
    std::cerr << command << ": " << e.what() << '\n';
    return 2;
  } catch (const std::runtime_error& e) {
    std::cerr << command << ": " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace mirald::cli
