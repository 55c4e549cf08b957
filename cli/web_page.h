// The page that runs a copy in a browser: the page's own files, the engine's
// (the `emulators` package, installed beside mirald) and the copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "maker/copy_reader.h"

namespace mirald::cli {

// Only the page's own files: scripts, the engine's WebAssembly, styles,
// and the copy it fetches. Sent as a header by the server, and in the page.
extern const std::string_view page_policy;

struct PageFile {
  std::string name;  // relative to the page's directory: "index.html", "engine/wdosbox.js"
  std::vector<std::uint8_t> bytes;
};

// Where the page's files and the engine's lie: share/mirald/web beside the
// installed mirald, or in the build tree beside the executable. Throws
// std::runtime_error when neither holds them.
std::filesystem::path page_assets();

// The page of a sound copy, index.html first. The copy is stored under the
// name its settings block gives it, so that F3 finds its own file.
std::vector<PageFile> make_page(std::span<const std::uint8_t> copy,
                                const maker::CopyDescription& description,
                                const std::filesystem::path& assets);

// Writes the files under `dir`, made if missing. Throws maker::MakeError.
void write_page(const std::vector<PageFile>& page, const std::filesystem::path& dir);

// The page as one stream of bytes, each file as its name, a newline, its
// size in decimal, a newline and its bytes; and back. unpack_page throws
// std::runtime_error on anything else.
std::vector<std::uint8_t> pack_page(const std::vector<PageFile>& page);
std::vector<PageFile> unpack_page(std::span<const std::uint8_t> bytes);

// The page's server, a program of its own so that the HTTP library and
// what it pulls in are loaded only by `mirald web --serve`, never by the
// commands that every reader starts: libexec/mirald/web-server beside the
// installed mirald or in the build tree. Throws std::runtime_error.
std::filesystem::path server_program();

}  // namespace mirald::cli
