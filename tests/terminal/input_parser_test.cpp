/*
 * Checks that the bytes a terminal sends become the right key, mouse and control events, however
 * they are cut into pieces. One table of byte strings and expected events serves three tests: each
 * string parsed whole, each fed byte by byte, and nearly all joined into one stream that is cut at
 * every place. Further tests cover a lone ESC, whose meaning depends on what follows or on a
 * flush, and recovery after random bytes. A new row in the table is therefore picked up by all
 * three.
 */
#include "terminal/input_parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "machine/bios_keys.h"
#include "tests/support/bytes_of.h"
#include "tests/support/case_name.h"

namespace mirald::test {

using namespace mirald::terminal;

// Makes failed comparisons readable. Character and scan code are cast to int, as a byte type would
// be printed as a raw character, and std::dec undoes std::hex, which would otherwise stay in force
// on the stream. A missing button prints as -1. The last branch takes whatever is left, so a new
// kind of event needs a branch of its own or it will print as Quit.
void PrintTo(const InputEvent& e, std::ostream* os) {
  if (const auto* k = std::get_if<Key>(&e)) {
    *os << "Key{" << int(k->ch) << ", 0x" << std::hex << int(k->scan) << std::dec << "}";
  } else if (const auto* m = std::get_if<MouseEvent>(&e)) {
    *os << "Mouse{kind " << int(m->kind) << ", button " << (m->button ? int(*m->button) : -1)
        << ", row " << m->row << ", column " << m->column << "}";
  } else if (std::holds_alternative<BreakEvent>(e)) {
    *os << "Break";
  } else if (std::holds_alternative<SuspendEvent>(e)) {
    *os << "Suspend";
  } else {
    *os << "Quit";
  }
}

namespace {

using test::PrintTo;

using Events = std::vector<InputEvent>;
using Kind = MouseEvent::Kind;

// The result is dereferenced unchecked, so the name has to be one that key_named knows.
InputEvent named(const char* name) { return *key_named(name); }
// For keys that give no character: the character is 0 and the scan code alone tells them apart, as
// with Alt-x (0x2D).
InputEvent scan(std::uint8_t s) { return Key{0, s}; }
// Row comes before column and both count from 0, while the reports give the column first and count
// from 1: "\x1b[<0;10;5M" is row 4, column 9. The older form sends each number as one byte with 32
// added, so in "\x1b[M *%" the space is button 0, '*' (42) is column 10 and '%' (37) is row 5,
// which gives the same press.
InputEvent mouse(Kind kind, std::optional<Button> b, int row, int column) {
  return MouseEvent{kind, b, row, column};
}

// `bytes` is a std::string and not a C string because the NUL case has to carry its zero byte.
struct Case {
  const char* name;
  std::string bytes;
  Events events;
};

class ParserTable : public testing::TestWithParam<Case> {};

TEST_P(ParserTable, GivesTheBiosPairs) {
  // parse_input has to finish the input by itself: the case of a bare ESC expects the Esc key with
  // no flush from here.
  EXPECT_EQ(parse_input(bytes_of(GetParam().bytes)), GetParam().events);
}

TEST_P(ParserTable, GivesTheSameEventsOneByteAtATime) {
  InputParser parser;
  Events out;
  for (char c : GetParam().bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    // The byte handed over is gone by the next turn of the loop, so the parser must keep for
    // itself whatever it needs of an unfinished sequence.
    parser.feed({&b, 1}, out);
  }
  // Needed for the strings that end undecided: a lone ESC becomes the Esc key here, while an
  // unfinished "\x1b[1;5" is dropped without an event.
  parser.flush(out);
  EXPECT_EQ(out, GetParam().events);
}

// An empty event list means that the bytes are consumed silently. Input that breaks off a sequence
// or character is still read itself: "\xc3z" gives z, and "\x1b[1\r" gives Enter. In the cursor
// key forms the second number is 1 plus the modifiers, Shift 1, Alt 2 and Ctrl 4, so "1;5A" is
// Ctrl-Up. The string for Alt-1 is written in two pieces because a hex escape takes every hex
// digit that follows, and "\x1b1" would be one escape.
const Case cases[] = {
    // Typing keys.
    {"letter", "a", {named("a")}},
    {"capital", "Q", {named("Q")}},
    {"question_mark", "?", {named("?")}},
    {"space", " ", {named("Space")}},
    {"enter_cr", "\r", {named("Enter")}},
    {"enter_lf", "\n", {named("Enter")}},
    {"tab", "\t", {named("Tab")}},
    {"backspace_del", "\x7f", {named("Backspace")}},
    {"backspace_bs", "\x08", {named("Backspace")}},
    {"ctrl_c", "\x03", {named("C-c")}},
    {"ctrl_a", "\x01", {Key{0x01, 0x1E}}},
    {"ctrl_z_suspends", "\x1a", {SuspendEvent{}}},
    {"ctrl_backslash_quits", "\x1c", {QuitEvent{}}},
    {"nul_is_break", std::string(1, '\0'), {BreakEvent{}}},
    // UTF-8 typed characters in their code page 437 form.
    {"e_acute", "\xc3\xa9", {Key{0x82, 0}}},
    {"c_cedilla_capital", "\xc3\x87", {Key{0x80, 0}}},
    {"a_grave", "\xc3\xa0", {Key{0x85, 0}}},
    {"pound", "\xc2\xa3", {Key{0x9C, 0}}},
    {"box_drawing", "\xe2\x95\x90", {Key{0xCD, 0}}},
    {"no_cp437_form", "\xe2\x82\xac", {}},
    {"four_byte_emoji", "\xf0\x9f\x98\x80", {}},
    {"overlong_slash", "\xc0\xaf", {}},
    {"overlong_three_bytes", "\xe0\x80\xaf", {}},
    {"surrogate", "\xed\xa0\x80", {}},
    {"stray_continuation", "\x80x", {named("x")}},
    {"broken_character_then_ascii", "\xc3z", {named("z")}},
    // ESC alone, and Alt as an ESC prefix.
    {"bare_escape", "\x1b", {named("Esc")}},
    {"two_escapes", "\x1b\x1b", {named("Esc"), named("Esc")}},
    {"escape_then_control", "\x1b\r", {named("Esc"), named("Enter")}},
    {"alt_x", "\x1bx", {scan(0x2D)}},
    {"alt_1",
     "\x1b"
     "1",
     {scan(0x78)}},
    {"alt_backspace", "\x1b\x7f", {scan(0x0E)}},
    // Cursor keys in their CSI and SS3 forms.
    {"up", "\x1b[A", {named("Up")}},
    {"down", "\x1b[B", {named("Down")}},
    {"right", "\x1b[C", {named("Right")}},
    {"left", "\x1b[D", {named("Left")}},
    {"up_ss3", "\x1bOA", {named("Up")}},
    {"left_ss3", "\x1bOD", {named("Left")}},
    {"ctrl_up", "\x1b[1;5A", {scan(0x8D)}},
    {"ctrl_left", "\x1b[1;5D", {scan(0x73)}},
    {"alt_down", "\x1b[1;3B", {scan(0xA0)}},
    {"shift_up", "\x1b[1;2A", {named("Up")}},
    {"rxvt_shift_up", "\x1b[a", {named("Up")}},
    {"rxvt_ctrl_right", "\x1bOc", {scan(0x74)}},
    {"home_csi", "\x1b[H", {named("Home")}},
    {"home_ss3", "\x1bOH", {named("Home")}},
    {"home_tilde", "\x1b[1~", {named("Home")}},
    {"home_rxvt", "\x1b[7~", {named("Home")}},
    {"end_csi", "\x1b[F", {named("End")}},
    {"end_ss3", "\x1bOF", {named("End")}},
    {"end_tilde", "\x1b[4~", {named("End")}},
    {"end_rxvt", "\x1b[8~", {named("End")}},
    {"ctrl_home", "\x1b[1;5H", {named("C-Home")}},
    {"ctrl_end", "\x1b[1;5F", {named("C-End")}},
    {"ctrl_home_rxvt", "\x1b[7^", {named("C-Home")}},
    {"page_up", "\x1b[5~", {named("PgUp")}},
    {"page_down", "\x1b[6~", {named("PgDn")}},
    {"ctrl_page_up", "\x1b[5;5~", {named("C-PgUp")}},
    {"ctrl_page_down", "\x1b[6;5~", {named("C-PgDn")}},
    {"ctrl_page_down_rxvt", "\x1b[6^", {named("C-PgDn")}},
    {"insert", "\x1b[2~", {named("Ins")}},
    {"delete", "\x1b[3~", {named("Del")}},
    {"ctrl_delete", "\x1b[3;5~", {scan(0x93)}},
    {"shift_tab", "\x1b[Z", {scan(0x0F)}},
    {"keypad_enter", "\x1bOM", {named("Enter")}},
    // Function keys: xterm, vt220/rxvt and the Linux console.
    {"f1_ss3", "\x1bOP", {named("F1")}},
    {"f2_ss3", "\x1bOQ", {named("F2")}},
    {"f3_ss3", "\x1bOR", {named("F3")}},
    {"f4_ss3", "\x1bOS", {named("F4")}},
    {"f1_vt220", "\x1b[11~", {named("F1")}},
    {"f4_vt220", "\x1b[14~", {named("F4")}},
    {"f5", "\x1b[15~", {named("F5")}},
    {"f6", "\x1b[17~", {named("F6")}},
    {"f7", "\x1b[18~", {named("F7")}},
    {"f8", "\x1b[19~", {named("F8")}},
    {"f9", "\x1b[20~", {named("F9")}},
    {"f10", "\x1b[21~", {named("F10")}},
    {"f11", "\x1b[23~", {scan(0x85)}},
    {"f12", "\x1b[24~", {scan(0x86)}},
    {"shift_f1_is_not_f1", "\x1b[1;2P", {scan(0x54)}},
    {"ctrl_f5", "\x1b[15;5~", {scan(0x62)}},
    {"alt_f10", "\x1b[21;3~", {scan(0x71)}},
    {"f1_linux", "\x1b[[A", {named("F1")}},
    {"f5_linux", "\x1b[[E", {named("F5")}},
    // Sequences that are not keys are consumed and give nothing.
    {"unknown_tilde", "\x1b[99~", {}},
    {"unknown_final", "\x1b[5x", {}},
    {"private_reply", "\x1b[?1;2c", {}},
    {"focus_in", "\x1b[I", {}},
    {"overlong_parameters", "\x1b[" + std::string(100, '1') + "~x", {named("x")}},
    {"sequence_broken_by_control", "\x1b[1\r", {named("Enter")}},
    {"sequence_broken_by_escape", "\x1b[1\x1b[B", {named("Down")}},
    {"unfinished_sequence_dropped", "\x1b[1;5", {}},
    {"keys_in_a_row", "\x1b[6~q\x1b[A", {named("PgDn"), named("q"), named("Up")}},
    // SGR mouse reports.
    {"sgr_left_press", "\x1b[<0;10;5M", {mouse(Kind::press, Button::left, 4, 9)}},
    {"sgr_left_release", "\x1b[<0;10;5m", {mouse(Kind::release, Button::left, 4, 9)}},
    {"sgr_middle_press", "\x1b[<1;1;1M", {mouse(Kind::press, Button::middle, 0, 0)}},
    {"sgr_right_release", "\x1b[<2;80;25m", {mouse(Kind::release, Button::right, 24, 79)}},
    {"sgr_ctrl_left_press", "\x1b[<16;3;3M", {mouse(Kind::press, Button::left, 2, 2)}},
    {"sgr_motion", "\x1b[<35;4;7M", {mouse(Kind::motion, std::nullopt, 6, 3)}},
    {"sgr_drag", "\x1b[<32;4;8M", {mouse(Kind::motion, std::nullopt, 7, 3)}},
    {"sgr_wheel_up", "\x1b[<64;4;8M", {mouse(Kind::wheel_up, std::nullopt, 7, 3)}},
    {"sgr_wheel_down", "\x1b[<65;4;8M", {mouse(Kind::wheel_down, std::nullopt, 7, 3)}},
    {"sgr_wheel_sideways", "\x1b[<66;4;8M", {}},
    {"sgr_extra_button", "\x1b[<128;4;8M", {}},
    {"sgr_large_position", "\x1b[<0;300;200M", {mouse(Kind::press, Button::left, 199, 299)}},
    {"sgr_zero_position", "\x1b[<0;0;5M", {}},
    {"sgr_too_few_numbers", "\x1b[<0;5M", {}},
    // Legacy X10 mouse reports (for a multiplexer that drops SGR).
    {"x10_left_press", "\x1b[M *%", {mouse(Kind::press, Button::left, 4, 9)}},
    {"x10_release", "\x1b[M#*%", {mouse(Kind::release, std::nullopt, 4, 9)}},
    {"x10_wheel_down", "\x1b[Ma!!", {mouse(Kind::wheel_down, std::nullopt, 0, 0)}},
    {"x10_motion", "\x1b[MC!\"", {mouse(Kind::motion, std::nullopt, 1, 0)}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, ParserTable, testing::ValuesIn(cases), case_name);

TEST(InputParser, EscapeWaitsForWhatFollows) {
  InputParser parser;
  Events out;
  parser.feed(bytes_of("\x1b"), out);
  EXPECT_TRUE(out.empty());
  // pending is what tells a held-back ESC from having read nothing, since both leave the event
  // list empty.
  EXPECT_TRUE(parser.pending());
  parser.feed(bytes_of("[6~"), out);
  EXPECT_EQ(out, Events{named("PgDn")});
  EXPECT_FALSE(parser.pending());
}

TEST(InputParser, FlushEndsALoneEscapeAsTheEscKey) {
  InputParser parser;
  Events out;
  parser.feed(bytes_of("\x1b"), out);
  parser.flush(out);
  EXPECT_EQ(out, Events{named("Esc")});
  EXPECT_FALSE(parser.pending());
  // If the flush had left the ESC in place, this x would complete it to Alt-x instead of giving a
  // plain x.
  parser.feed(bytes_of("x"), out);
  EXPECT_EQ(out, (Events{named("Esc"), named("x")}));
}

// Every sequence of the table in one stream, cut at every possible place.
TEST(InputParser, SplitsAnywhereGiveTheSameEvents) {
  std::string stream;
  Events expected;
  // A row must have at least one byte, as back() is called on it. One that ends halfway has to be
  // skipped here too, or it would run into the bytes of the next row and change what both mean.
  for (const auto& c : cases) {
    // A trailing lone ESC or unfinished sequence only ends at a flush.
    if (c.bytes.back() == '\x1b' || std::string_view(c.name) == "unfinished_sequence_dropped")
      continue;
    stream += c.bytes;
    expected.insert(expected.end(), c.events.begin(), c.events.end());
  }
  // Both ends are included, so the first and the last turn feed one empty piece. Each turn starts
  // with a fresh parser and reads the whole stream, so the work grows with the square of the
  // table's size.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    InputParser parser;
    Events out;
    parser.feed(bytes_of(stream.substr(0, cut)), out);
    parser.feed(bytes_of(stream.substr(cut)), out);
    parser.flush(out);
    // ASSERT stops at the first bad cut; the same mistake would otherwise print the long event
    // lists many times over.
    ASSERT_EQ(out, expected) << "cut at " << cut;
  }
}

TEST(InputParser, ArbitraryBytesAreAllConsumedAndEndInGround) {
  // The fixed seed makes each run use the same bytes, so a failure can be repeated.
  std::mt19937 random(1234);
  // Draws int and narrows later, because the standard does not allow this distribution a
  // byte-sized type.
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 299, so empty input can occur as well.
    std::vector<std::uint8_t> bytes(random() % 300);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
    InputParser parser;
    Events out;
    parser.feed(bytes, out);
    parser.flush(out);
    EXPECT_FALSE(parser.pending());
    // Each event must have used up at least one byte of its own; more events than bytes would mean
    // that something was reported twice.
    EXPECT_LE(out.size(), bytes.size());
    // After any garbage the parser reads a key again.
    out.clear();
    // A key of several bytes shows more than a letter would: state left over from the garbage
    // could swallow its start and turn the rest into typed characters.
    parser.feed(bytes_of("\x1b[6~"), out);
    EXPECT_EQ(out, Events{named("PgDn")});
  }
}

}  // namespace
}  // namespace mirald::test
