/*
 * Builds the page as a list of named byte blocks in memory and carries it into a directory or
 * through a single byte stream. make_page reads the assets, fills the marks in index.html from the
 * copy's description and appends the copy. The list then goes to write_page, or through pack_page
 * to the server process, where unpack_page checks and rebuilds it. index.html has to stay first:
 * make_page rewrites the front entry, and the server answers "/" with it. Names arrive as code
 * page 437 bytes and become UTF-8 before they are escaped.
 */
#include "cli/web_page.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "maker/make_error.h"
#include "maker/whole_file_reader.h"
#include "maker/whole_file_writer.h"
#include "text/cp437.h"
#include "text/utf8.h"
#include "text/visible_text.h"

namespace mirald::cli {

// 'wasm-unsafe-eval' lets the page compile the engine's WebAssembly; the
// icon is none, given inline, so that the browser asks for no favicon.
const std::string_view page_policy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; "
    "style-src 'self'; img-src data:; base-uri 'none'; form-action 'none'";

namespace {

// The template first; the engine's three files are those that
// emulators.dosboxDirect loads.
constexpr std::array asset_names = {"index.html",        "mirald-page.js",
                                    "mirald-page.css",   "engine/emulators.js",
                                    "engine/wdosbox.js", "engine/wdosbox.wasm"};

// Far above the engine's 1.5 MB: a bound, not a size.
constexpr std::size_t asset_limit = 64 << 20;

std::filesystem::path executable_dir() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}

// `dir` under the installed prefix (bin/..) or in the build tree beside the
// executable, whichever holds `probe`.
std::filesystem::path beside_executable(const std::string& dir, const std::string& probe,
                                        const std::string& missing) {
  const std::filesystem::path here = executable_dir();
  // With the executable in /opt/bin and `dir` "share/mirald/web", this tries
  // /opt/bin/../share/mirald/web, then /opt/bin/share/mirald/web. A probe that cannot be examined
  // counts as absent.
  for (const std::filesystem::path& place : {here / ".." / dir, here / dir}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(place / probe, error)) return place;
  }
  throw std::runtime_error(missing + ": no " + dir + " beside " + visible_text(here.string()));
}

// One byte may become several: 0x81, a u with diaeresis, turns into C3 BC.
std::string utf8_name(const std::string& cp437_name) {
  std::string name;
  for (const char c : cp437_name) utf8::append(name, cp437::glyph(static_cast<std::uint8_t>(c)));
  return name;
}

// Single quotes pass unchanged, so in the template a mark filled from here may stand in text or in
// a double-quoted attribute, not in a single-quoted one.
std::string html_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A DOS name may hold '#', '%' and '&', which a URL path may not hold as
// they are.
std::string url_escaped(std::string_view name) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    // isalnum is undefined for negative values, which a plain char can hold for bytes from 0x80
    // up.
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      // Works byte by byte: '#' is 0x23 and gives "%23", and a two-byte UTF-8 character gives two
      // such groups.
      out += '%';
      out += digits[b >> 4];
      out += digits[b & 15];
    }
  }
  return out;
}

// The search resumes behind the inserted value, so a value that contains the mark is not expanded
// again. `mark` must not be empty: it would match at every step and the loop would not end.
void replace_all(std::string& text, std::string_view mark, std::string_view value) {
  for (std::size_t at = text.find(mark); at != std::string::npos;
       at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
}

// What the page's script needs to know of the copy, as JSON in index.html.
std::string page_facts(const maker::CopyDescription& d) {
  // The index is the byte value, the entry its Unicode code point.
  nlohmann::json glyphs = nlohmann::json::array();
  for (int b = 0; b < 256; ++b)
    glyphs.push_back(static_cast<std::uint32_t>(cp437::glyph(static_cast<std::uint8_t>(b))));
  const nlohmann::json facts = {{"copy", utf8_name(d.program_path.name)},
                                {"text", utf8_name(d.text_path.name)},
                                {"glyphs", glyphs}};
  // "</" would end the script element that holds the facts.
  std::string json = facts.dump();
  // JSON reads "\/" as a plain slash, so the parsed names stay the same.
  replace_all(json, "</", "<\\/");
  return json;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

// The probe is an engine file, so a directory that holds only the page's own files is passed over.
std::filesystem::path page_assets() {
  return beside_executable("share/mirald/web", "engine/wdosbox.wasm",
                           "the page's engine files are missing");
}

std::filesystem::path server_program() {
  return beside_executable("libexec/mirald", "web-server", "the page's server is missing") /
         "web-server";
}

std::vector<PageFile> make_page(std::span<const std::uint8_t> copy,
                                const maker::CopyDescription& description,
                                const std::filesystem::path& assets) {
  std::vector<PageFile> page;
  for (const char* name : asset_names)
    page.push_back({name, maker::read_whole_file(assets / name, asset_limit, "not a page file")});
  std::string index(page.front().bytes.begin(), page.front().bytes.end());
  const std::string copy_name = utf8_name(description.program_path.name);
  replace_all(index, "@POLICY@", page_policy);
  // The same name needs a different form for each mark: for A&B.COM, @COPY@ gets A&amp;B.COM,
  // @COPY_URL@ gets A%26B.COM, and the facts keep A&B.COM.
  replace_all(index, "@TITLE@", html_escaped(utf8_name(description.text_path.name)));
  replace_all(index, "@COPY_URL@", url_escaped(copy_name));
  replace_all(index, "@COPY@", html_escaped(copy_name));
  replace_all(index, "@FACTS@", page_facts(description));
  page.front().bytes = bytes_of(index);
  page.push_back({copy_name, {copy.begin(), copy.end()}});
  return page;
}

void write_page(const std::vector<PageFile>& page, const std::filesystem::path& dir) {
  for (const PageFile& file : page) {
    const std::filesystem::path path = dir / file.name;
    std::error_code error;
    // Run for each file because names may hold a directory, as "engine/emulators.js" does. One
    // that already exists is no error.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
      throw maker::MakeError("cannot make " + visible_text(path.parent_path().string()) + ": " +
                             error.message());
    maker::write_whole_file(path, file.bytes);
  }
}

// The size delimits the content, which may therefore hold newlines; a name may not. A file "a"
// with the three bytes x, newline, y packs as "a\n3\nx\ny", and the next name follows at once.
std::vector<std::uint8_t> pack_page(const std::vector<PageFile>& page) {
  std::vector<std::uint8_t> out;
  for (const PageFile& file : page) {
    const std::string head = file.name + '\n' + std::to_string(file.bytes.size()) + '\n';
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), file.bytes.begin(), file.bytes.end());
  }
  return out;
}

std::vector<PageFile> unpack_page(std::span<const std::uint8_t> bytes) {
  std::vector<PageFile> page;
  std::size_t at = 0;
  // Returns the text up to the next newline and moves `at` past it, so `at` never exceeds the
  // stream's size. A stream that ends without the newline throws.
  const auto line = [&] {
    const auto* begin = bytes.data() + at;
    const auto* end = std::find(begin, bytes.data() + bytes.size(), '\n');
    if (end == bytes.data() + bytes.size()) throw std::runtime_error("a page cut short");
    at += std::size_t(end - begin) + 1;
    return std::string(begin, end);
  };
  while (at < bytes.size()) {
    PageFile file{line(), {}};
    const std::string size_text = line();
    std::size_t size = 0;
    const auto [end, error] =
        std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
    // Comparing with the bytes left, rather than adding `size` to `at`, keeps a huge size from
    // wrapping round: with 10 bytes left, 11 throws and 10 passes. A size of 0 is valid and gives
    // an empty file.
    if (file.name.empty() || error != std::errc() || end != size_text.data() + size_text.size() ||
        size > bytes.size() - at)
      throw std::runtime_error("a page cut short");
    file.bytes.assign(bytes.begin() + std::ptrdiff_t(at),
                      bytes.begin() + std::ptrdiff_t(at + size));
    at += size;
    page.push_back(std::move(file));
  }
  // An empty stream skips the loop, but serve_page takes page.front() and so needs at least one
  // file.
  if (page.empty()) throw std::runtime_error("an empty page");
  return page;
}

}  // namespace mirald::cli
