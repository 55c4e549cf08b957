// What the maker tells the user about a text: the characters that stop it,
// the characters replaced in it, and the lines that the screen cuts. Each
// function gives whole lines, each naming the text as `name`.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "maker/copy_maker.h"
#include "maker/line_layout.h"
#include "maker/text_conversion.h"
#include "text/character_names.h"

namespace mirald::maker {

// How many long lines are named one by one before the rest are counted.
constexpr std::size_t long_lines_named = 5;

// Each character with its code point, name, count and first place, and
// what would take it.
std::vector<std::string> refusal_report(const UnconvertibleText& refused, std::string_view name,
                                        const std::filesystem::path& names = unicode_data);

// What transliteration replaced, how often and where first.
std::vector<std::string> replacement_report(const std::vector<Replacement>& replaced,
                                            std::string_view name,
                                            const std::filesystem::path& names = unicode_data);

// What --substitute replaced, how often and where first.
std::vector<std::string> substitution_report(const std::vector<Replacement>& substituted,
                                             std::string_view name,
                                             const std::filesystem::path& names = unicode_data);

// The control bytes that the text holds (from code page 437 as they are, or
// from their control pictures), which the screen does not show.
std::vector<std::string> unseen_report(const std::vector<Replacement>& unseen,
                                       std::string_view name,
                                       const std::filesystem::path& names = unicode_data);

// What --split made: each copy with the lines of the text that it holds,
// its bytes of text and the name under which F2 writes them.
std::vector<std::string> split_report(const std::vector<Copy>& copies, std::string_view name,
                                      std::size_t room);

// The first few lines wider than the screen, then how many more there are.
std::vector<std::string> long_line_report(const std::vector<LongLine>& lines,
                                          std::string_view name);

}  // namespace mirald::maker
