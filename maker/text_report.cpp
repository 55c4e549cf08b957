/*
 * Words what happened to a text as lines that are returned, not printed. Small helpers phrase a
 * place, a count, a character and a reason, and the report functions join these into whole lines.
 * A refusal ends with a line of advice that remedy works out from all the refused characters
 * together. The reports on replaced, substituted and unseen characters share tally_report and
 * differ in their heading and in how they word the result. No state is kept between calls.
 */
#include "maker/text_report.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "program/core/image_layout.h"
#include "text/cp437.h"
#include "text/utf8.h"
#include "text/visible_text.h"

namespace mirald::maker {
namespace {

std::string place(std::string_view name, TextPosition at) {
  return std::string(name) + ':' + std::to_string(at.line) + ':' + std::to_string(at.column);
}

std::string times(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " time" : " times");
}

// In single quotes, or in double quotes when it holds an apostrophe.
std::string in_quotes(const std::string& shown) {
  // Nothing inside is escaped: a text with both kinds of mark stands in double quotes as it is.
  const char mark = shown.find('\'') != std::string::npos ? '"' : '\'';
  return mark + shown + mark;
}

// Code page 437 bytes as the screen shows them, quoted.
std::string shown_cp437(std::string_view bytes) {
  std::string out;
  // Where char is signed, a byte from 0x80 up would be negative; the cast hands glyph its value
  // from 0x80 to 0xFF.
  for (const char b : bytes) utf8::append(out, cp437::glyph(static_cast<std::uint8_t>(b)));
  return in_quotes(out);
}

// "U+00C0 'À' LATIN CAPITAL LETTER A WITH GRAVE"; a control character by
// its code point and name alone.
std::string described(char32_t c, const std::map<char32_t, std::string>& names) {
  std::string out = code_point(c);
  if (!shown_by_code_point(c)) out += ' ' + in_quotes(visible_char(c));
  // A character that the map lacks is described without a name.
  if (const auto it = names.find(c); it != names.end()) out += ' ' + it->second;
  return out;
}

// A template because vectors of Unconvertible and of Replacement are unrelated types, though both
// elements carry the `c` of CharacterTally. One lookup serves a whole report.
template <typename Tally>
std::map<char32_t, std::string> names_of(const std::vector<Tally>& tallies,
                                         const std::filesystem::path& data) {
  std::vector<char32_t> wanted;
  for (const Tally& t : tallies) wanted.push_back(t.c);
  return character_names(wanted, data);
}

std::string reason(const Unconvertible& u) {
  // The three returning cases ignore `nearest`; just no_form goes on to the lines below, where it
  // decides the wording. A new Why value without a case would be reported as having no form.
  switch (u.why) {
    case Unconvertible::Why::control:
      return "a control character that the screen does not show";
    case Unconvertible::Why::ends_on_screen:
      return "it would end the text early on the screen";
    case Unconvertible::Why::ends_on_printer:
      return "it would end the text early on the printer";
    case Unconvertible::Why::no_form:
      break;
  }
  if (u.nearest.empty()) return "no code page 437 form, and none near it";
  return "no code page 437 form; --transliterate gives " + shown_cp437(u.nearest);
}

std::string of_them(std::size_t n, std::size_t all) {
  // 1 of 1 gives "it", 3 of 3 "them", 2 of 5 "2 of them".
  return n == all ? (all == 1 ? "it" : "them") : std::to_string(n) + " of them";
}

// Which options would take the refused characters, and what is left.
std::string remedy(const std::vector<Unconvertible>& all) {
  // A character counts in at most one of these: a nearest form decides first, whatever the reason
  // for refusal, and `formless` takes those refused for no_form without one. Control and
  // text-ending characters with no nearest form are in neither, so they are what all.size()
  // exceeds the sum by.
  std::size_t near = 0, formless = 0;
  for (const Unconvertible& u : all) {
    if (!u.nearest.empty())
      ++near;
    else if (u.why == Unconvertible::Why::no_form)
      ++formless;
  }
  // An empty list would also match, 0 being equal to 0, so the advice makes sense just for a
  // refusal that names at least one character.
  if (near == all.size())
    return all.size() == 1 ? "--transliterate would replace it with its nearest form"
                           : "--transliterate would replace them all with their nearest forms";
  // From here on, at least one character has no near form. Of five refused, with two near, one
  // formless and two neither, the parts read "--transliterate would replace 2 of them",
  // "--substitute would put '?' in place of the one with no near form" and "the text must lose the
  // others".
  std::vector<std::string> parts;
  if (near > 0) parts.push_back("--transliterate would replace " + of_them(near, all.size()));
  if (formless > 0)
    parts.push_back("--substitute would put '" + std::string(1, default_substitute) +
                    "' in place of " +
                    (near == 0       ? of_them(formless, all.size())
                     : formless == 1 ? "the one with no near form"
                                     : "the " + std::to_string(formless) + " with no near form"));
  // When the two counts add up to all of them, no part is added, since the options above cover
  // everything.
  if (near + formless == 0)
    parts.push_back("no option takes " + of_them(all.size(), all.size()) + ": the text must lose " +
                    of_them(all.size(), all.size()));
  else if (near + formless < all.size())
    parts.push_back("the text must lose the others");
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "; ") + part;
  return out;
}

}  // namespace

std::vector<std::string> refusal_report(const UnconvertibleText& refused, std::string_view name,
                                        const std::filesystem::path& names) {
  const std::vector<Unconvertible>& all = refused.characters();
  const auto known = names_of(all, names);
  // The exception's own message becomes the middle of this sentence, so its wording has to read
  // well before ", and nothing was written:".
  std::vector<std::string> lines = {std::string(name) + ": " + refused.what() +
                                    ", and nothing was written:"};
  for (const Unconvertible& u : all)
    lines.push_back("  " + place(name, u.first) + ": " + described(u.c, known) + ", " +
                    times(u.count) + ": " + reason(u));
  lines.push_back(remedy(all));
  return lines;
}

namespace {

// A heading with the total, then one line for each character: what it
// became, how often, where first.
std::vector<std::string> tally_report(const std::vector<Replacement>& tallies,
                                      std::string_view name, const std::filesystem::path& names,
                                      const std::string& heading,
                                      std::string (*became)(const std::string&)) {
  // No tallies give no lines at all, not a heading with a zero, and the names are not looked up.
  if (tallies.empty()) return {};
  const auto known = names_of(tallies, names);
  // The heading counts occurrences, not different characters: tallies of 3 and 1 give "4
  // characters" above two lines.
  std::size_t total = 0;
  for (const Replacement& r : tallies) total += r.count;
  std::vector<std::string> lines = {std::string(name) + ": " + std::to_string(total) +
                                    (total == 1 ? " character " : " characters ") + heading + ":"};
  // `became` brings its own leading space or returns nothing, so no separator is put in front of
  // it.
  for (const Replacement& r : tallies)
    lines.push_back("  " + place(name, r.first) + ": " + described(r.c, known) + became(r.by) +
                    ", " + times(r.count));
  return lines;
}

std::string arrow(const std::string& by) { return " -> " + shown_cp437(by); }

std::string as_byte(const std::string& by) {
  // The result takes 12 characters and a NUL, as in " -> byte 1Bh", which fits.
  char buf[16];
  // Reads one byte, and at() throws if `by` is empty. Without the cast a negative char would print
  // as more than two digits.
  std::snprintf(buf, sizeof buf, " -> byte %02Xh", static_cast<unsigned char>(by.at(0)));
  return buf;
}

}  // namespace

std::vector<std::string> replacement_report(const std::vector<Replacement>& replaced,
                                            std::string_view name,
                                            const std::filesystem::path& names) {
  return tally_report(replaced, name, names, "replaced by the nearest code page 437 form", arrow);
}

std::vector<std::string> substitution_report(const std::vector<Replacement>& substituted,
                                             std::string_view name,
                                             const std::filesystem::path& names) {
  // tally_report makes the same test, but too late: its heading argument already reads
  // substituted[0].
  if (substituted.empty()) return {};
  // The first entry's bytes stand in the heading for the whole list, which holds as long as the
  // entries share one substitute; the lines below therefore leave out what each became.
  return tally_report(substituted, name, names,
                      "with no code page 437 form replaced by " + shown_cp437(substituted[0].by),
                      [](const std::string&) { return std::string(); });
}

std::vector<std::string> unseen_report(const std::vector<Replacement>& unseen,
                                       std::string_view name, const std::filesystem::path& names) {
  return tally_report(unseen, name, names,
                      "taken as control bytes, which the screen shows nothing for", as_byte);
}

std::vector<std::string> split_report(const std::vector<Copy>& copies, std::string_view name,
                                      std::size_t room) {
  // One copy holds the whole text, so its size and the room are given in place of a line range.
  if (copies.size() == 1)
    return {std::string(name) + ": the text fits in one copy, " + copies[0].program_name + " (" +
            std::to_string(copies[0].text_size) + " bytes of text, of at most " +
            std::to_string(room) + ")"};
  std::vector<std::string> lines = {std::string(name) + ": cut at line ends into " +
                                    std::to_string(copies.size()) + " copies of at most " +
                                    std::to_string(room) + " bytes of text:"};
  for (const Copy& copy : copies)
    lines.push_back("  " + copy.program_name + ": lines " + std::to_string(copy.lines.first) +
                    " to " + std::to_string(copy.lines.second) + ", " +
                    std::to_string(copy.text_size) + " bytes; F2 writes " + copy.text_name);
  return lines;
}

std::vector<std::string> long_line_report(const std::vector<LongLine>& lines,
                                          std::string_view name) {
  std::vector<std::string> out;
  // Whether tabs make the line wide picks both the wording and the option suggested: --expand-tabs
  // for a line widened by its tabs, --wrap for the rest.
  for (std::size_t i = 0; i < std::min(lines.size(), long_lines_named); ++i)
    out.push_back(
        std::string(name) + ':' + std::to_string(lines[i].line) + ": the line is " +
        std::to_string(lines[i].columns) + " columns wide" +
        (lines[i].by_tabs ? ", each TAB taking four," : ",") + " and the screen shows " +
        std::to_string(image::row_columns) +
        (lines[i].by_tabs ? " (--expand-tabs keeps its columns)" : " (--wrap breaks it)"));
  // Seven long lines give five named ones and "2 more lines are"; exactly five give no closing
  // line.
  if (lines.size() > long_lines_named) {
    const std::size_t more = lines.size() - long_lines_named;
    out.push_back(std::string(name) + ": " + std::to_string(more) +
                  (more == 1 ? " more line is" : " more lines are") + " wider than " +
                  std::to_string(image::row_columns) + " columns");
  }
  return out;
}

}  // namespace mirald::maker
