// `mirald web`: what it refuses, the page it writes, and its server.
#include <gtest/gtest.h>
#include <httplib.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "cli/web_page.h"
#include "program/core/image_layout.h"
#include "tests/cli/made_copy.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using test::PrintTo;

// Standard error is captured apart from standard output, so that a test can require one to be
// empty and compare the other exactly.
ProcessResult run_mirald(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {MIRALD_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, {}, Errors::apart);
}

// The bytes of a copy whose text length no longer leads to its end marks.
std::string broken_copy() {
  // The field is found by name in the program's own settings table, so the offset follows the
  // layout. Without a field of that name, the copy would come back sound.
  std::string copy = made_copy("Bonjour\r\n");
  for (const image::SettingsField& field : image::settings_fields)
    if (std::string_view(field.name) == "text_length") copy[field.offset] += 1;
  return copy;
}

// An IPv4 address of this machine other than the loopback, if it has one.
std::optional<std::string> other_address() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  // The loop ends through `found` and not through a return, so that the list is freed on every
  // path after getifaddrs succeeds.
  for (const ifaddrs* a = list; a && !found; a = a->ifa_next) {
    // An interface may have no address at all, so the pointer is tested before its family is read.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    const std::uint32_t host = ntohl(in->sin_addr.s_addr);
    if (host >> 24 != 127)
      found = std::to_string(host >> 24) + "." + std::to_string(host >> 16 & 255) + "." +
              std::to_string(host >> 8 & 255) + "." + std::to_string(host & 255);
  }
  freeifaddrs(list);
  return found;
}

struct Refusal {
  const char* name;
  std::string bytes;  // empty: the path names a directory
};

class WebRefuses : public ::testing::TestWithParam<Refusal> {};

// `info` serves as the reference: `web` must end with the same status and the same words after its
// own prefix, so the expected messages are not written out here.
TEST_P(WebRefuses, WhatInfoRefusesWithTheSameMessage) {
  TempDir dir;
  const std::string copy = GetParam().bytes.empty() ? dir.path().string()
                                                    : dir.write("X.COM", GetParam().bytes).string();
  const ProcessResult info = run_mirald({"info", copy});
  const ProcessResult web = run_mirald({"web", copy, "-o", (dir / "page").string()});
  EXPECT_EQ(info.status, 2);
  EXPECT_EQ(web.status, 2);
  // This has to hold before the cut below: the prefix is 13 characters long, and substr throws
  // when the text is shorter than that.
  ASSERT_TRUE(info.errors.starts_with("mirald info: ")) << info.errors;
  EXPECT_EQ(web.errors, "mirald web: " + info.errors.substr(13));
  // A refusal must come before the output directory is made, leaving nothing behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "page"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, WebRefuses,
                         ::testing::Values(Refusal{"Directory", ""},
                                           Refusal{"TooShort", "Bonjour\n"},
                                           Refusal{"NotSound", broken_copy()}),
                         case_name);

// `args` follow the copy's path on the command line; `fault` is the message expected between the
// command's prefix and the usage text.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* fault;
};

class WebUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(WebUsage, IsRefusedWithStatus2) {
  TempDir dir;
  // The copy is a sound one, so that the options are the only thing left to refuse.
  std::vector<std::string> args = {"web", dir.write("TEST.COM", made_copy("Bonjour\r\n")).string()};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const ProcessResult r = run_mirald(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.errors.starts_with(std::string("mirald web: ") + GetParam().fault + "\nusage:"))
      << r.errors;
}

// 65536 is the first number past the range, and "8x" starts with a digit, so a parser that stopped
// at the first bad character would wrongly take it as 8.
INSTANTIATE_TEST_SUITE_P(
    Lines, WebUsage,
    ::testing::Values(
        UsageCase{"NoWayOut", {}, "give either -o DIR or --serve"},
        UsageCase{"BothWays", {"-o", "P", "--serve"}, "give either -o DIR or --serve"},
        UsageCase{"PortAlone", {"-o", "P", "--port", "80"}, "--port goes with --serve"},
        UsageCase{"PortTooLarge",
                  {"--serve", "--port", "65536"},
                  "--port takes a number from 0 to 65535, not '65536'"},
        UsageCase{"PortNotANumber",
                  {"--serve", "--port", "8x"},
                  "--port takes a number from 0 to 65535, not '8x'"}),
    case_name);

TEST(WebPage, HoldsTheCopyUnderItsOwnNameTheEngineAndATitledIndex) {
  TempDir dir;
  const std::string copy = made_copy("Bonjour\r\n");
  // The file's name is not the one the copy saves its colours into.
  const ProcessResult r =
      run_mirald({"web", dir.write("other.com", copy).string(), "-o", (dir / "page").string()});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, "");
  // The whole list is compared, so an extra file fails the test as much as a missing one. Upper
  // case comes before lower case in it.
  EXPECT_EQ(names_in(dir / "page"),
            (std::vector<std::string>{"TEST.COM", "engine", "index.html", "mirald-page.css",
                                      "mirald-page.js"}));
  EXPECT_EQ(TempDir::read(dir / "page/TEST.COM"), copy);
  // The installed assets are located from the program's own path, and the page must hold the same
  // bytes.
  const std::filesystem::path assets =
      std::filesystem::path(MIRALD_PATH).parent_path() / "share/mirald/web";
  for (const char* engine : {"emulators.js", "wdosbox.js", "wdosbox.wasm"})
    EXPECT_EQ(file_bytes(dir / "page/engine" / engine), file_bytes(assets / "engine" / engine))
        << engine;
  const std::string index = TempDir::read(dir / "page/index.html");
  EXPECT_NE(index.find("<title>TEST.TXT</title>"), std::string::npos);
  EXPECT_NE(index.find(R"(<meta http-equiv="Content-Security-Policy" content=")" +
                       std::string(cli::page_policy) + "\">"),
            std::string::npos);
  EXPECT_NE(index.find(R"({"copy":"TEST.COM",)"), std::string::npos);
  // No '@' may remain anywhere in the index, so neither the template's fixed text nor the values
  // put into it here can contain one.
  EXPECT_EQ(index.find('@'), std::string::npos) << "a mark left unfilled";
}

// The page crosses to its server as one stream: every file comes back
// whole, and a stream cut anywhere or mislabelled is refused.
TEST(WebPage, CrossesToItsServerWholeAndRefusesAStreamCutShort) {
  // The contents are chosen to upset a reader that works by lines or C strings: a zero byte, a
  // newline and 0xFF inside a file, then a file with no bytes at the end.
  const std::vector<cli::PageFile> page = {
      {"index.html", {'<', 'p', '>'}}, {"engine/wdosbox.wasm", {0, '\n', 0xFF}}, {"E.COM", {}}};
  const std::vector<std::uint8_t> packed = cli::pack_page(page);
  const std::vector<cli::PageFile> back = cli::unpack_page(packed);
  ASSERT_EQ(back.size(), page.size());
  for (std::size_t i = 0; i < page.size(); ++i) {
    EXPECT_EQ(back[i].name, page[i].name);
    EXPECT_EQ(back[i].bytes, page[i].bytes);
  }
  for (std::size_t cut = 0; cut < packed.size(); ++cut) {
    const std::span<const std::uint8_t> part(packed.data(), cut);
    // A stream cut just after the first or second file is itself a whole, shorter page, so those
    // two cuts are skipped. The cut at 0 is not: an empty stream must be refused.
    const bool at_a_file_end = cut == 0 || cli::pack_page({page[0]}).size() == cut ||
                               cli::pack_page({page[0], page[1]}).size() == cut;
    if (at_a_file_end && cut != 0) continue;
    EXPECT_THROW(cli::unpack_page(part), std::runtime_error) << "cut at " << cut;
  }
  // In turn: a negative length, a length of 9 with only 3 bytes behind it, an empty name, and a
  // length that is not a number.
  for (const std::string_view bad : {"a\n-1\n", "a\n9\nabc", "\n0\n", "a\nx\n"})
    EXPECT_THROW(
        cli::unpack_page(std::span(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size())),
        std::runtime_error)
        << bad;
}

// DOS names may hold '#', '%' and '&': the page's link and the server take
// them through a URL's escapes.
TEST(WebServe, NamesWithUrlMarks) {
  TempDir dir;
  const std::string copy_path = (dir / "A#1%.COM").string();
  const ProcessResult made = run_mirald({"make", dir.write("t.txt", "Bonjour\n").string(), "-o",
                                         copy_path, "--text-name", "B&C.TXT"});
  ASSERT_EQ(made.status, 0) << made.errors;
  ChildProcess server = ChildProcess::on_socket({{MIRALD_PATH, "web", copy_path, "--serve"}});
  const Burst address = server.read_until("/\n", milliseconds(100), milliseconds(10000));
  // No port was asked for, so the one in use is known only from the address the server prints.
  std::smatch port;
  ASSERT_TRUE(std::regex_search(address.bytes, port, std::regex(R"(:(\d+)/\n$)"))) << address.bytes;
  httplib::Client client("127.0.0.1", std::stoi(port[1]));
  const auto index = client.Get("/");
  ASSERT_TRUE(index);
  // Each place has its own escaping: '&' becomes &amp; in the HTML title, while in the link '#'
  // becomes %23 and '%' becomes %25. A bare '#' would start a fragment and cut the name short. The
  // download attribute is no URL and keeps the plain name.
  EXPECT_NE(index->body.find("<title>B&amp;C.TXT</title>"), std::string::npos);
  EXPECT_NE(index->body.find(R"(href="A%231%25.COM" download="A#1%.COM")"), std::string::npos);
  const auto served = client.Get("/A%231%25.COM");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(served->body, TempDir::read(copy_path));
}

TEST(WebServe, AnswersThePageOnLoopbackOnlyUntilSigint) {
  TempDir dir;
  const std::string copy = made_copy("Bonjour\r\n");
  ChildProcess server = ChildProcess::on_socket(
      {{MIRALD_PATH, "web", dir.write("TEST.COM", copy).string(), "--serve"}});
  const Burst address = server.read_until("/\n", milliseconds(100), milliseconds(10000));
  std::smatch port;
  // The pattern is anchored at both ends, so the address must be all that the server has printed
  // so far.
  ASSERT_TRUE(
      std::regex_search(address.bytes, port, std::regex(R"(^http://127\.0\.0\.1:(\d+)/\n$)")))
      << address.bytes;

  httplib::Client client("127.0.0.1", std::stoi(port[1]));
  const auto index = client.Get("/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_EQ(index->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(index->get_header_value("Content-Security-Policy"), cli::page_policy);
  EXPECT_NE(index->body.find("<title>TEST.TXT</title>"), std::string::npos);
  // Browsers compile WebAssembly while it streams in only when it comes with this type.
  const auto wasm = client.Get("/engine/wdosbox.wasm");
  ASSERT_TRUE(wasm);
  EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
  const auto served = client.Get("/TEST.COM");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->body, copy);
  // A parent path, an absolute path, a file the page lacks and a bare directory must each get a
  // real 404 answer, not a dropped connection.
  for (const char* outside : {"/../TEST.COM", "/etc/passwd", "/favicon.ico", "/engine/"}) {
    const auto missing = client.Get(outside);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404) << outside;
  }
  // Only the loopback address listens, not the machine's other addresses.
  if (const std::optional<std::string> address = other_address()) {
    httplib::Client other(*address, std::stoi(port[1]));
    // Should the connection attempt get no answer at all, this keeps the wait to one second.
    other.set_connection_timeout(1);
    EXPECT_FALSE(other.Get("/")) << "listening on " << *address;
  }

  // An interrupt is the normal way to stop the server, so it must end by itself with status 0 and
  // not be killed by the signal.
  server.signal(SIGINT);
  EXPECT_EQ(server.wait_for(milliseconds(5000)), 0);
}

}  // namespace
}  // namespace mirald::test
