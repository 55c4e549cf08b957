// The messages between a PcChild and its child: each one encoded and
// decoded back, every cut or lengthened form of it refused, and the
// ranges, sections and bounds that the decoder checks.
#include "machine/child_protocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirald::test {
namespace {

using child::Message;

// The PC's devices on one side of the channel.
struct Side {
  // Declared ahead of video because members are initialised in order and video's initializer takes
  // memory.data(). 0x110000 bytes is 1 MiB plus 64 KiB, enough for the highest real-mode address,
  // FFFF:FFFF, which is 10FFEFh.
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(0x110000);
  Video video{memory.data(), false, 0x07};
  Keyboard keyboard;
  Mouse mouse{true};
  Printer printer;
  std::vector<ServiceFunction> missing;
  // Both lists hold pointers into this Side, so they are good only while it lives.
  child::Devices input() { return {&keyboard, &mouse, &printer}; }
  child::Devices all() { return {&keyboard, &mouse, &printer, &video, &missing}; }
};

// A side whose every device holds something.
void fill(Side& side) {
  // The run case checks the key and the button, the done case the printer, the screen and the
  // missing service, so a value changed here has to change there too.
  side.keyboard.push({0x0D, 0x1C});
  side.mouse.press(Button::middle);
  side.printer.set_selected(true);
  side.video.teletype('A');
  side.missing.push_back({0x21, 0x4B});
}

// The Done carries no crash message, so its sections start at byte 7, which
// EachDeviceOnceAndNoOther counts on when it splices two messages.
Message saved_state(const child::Devices& devices) { return child::encode(child::Done{}, devices); }

// One valid message of each kind, and its decode into a fresh side.
struct MessageCase {
  // The name becomes part of the test's name and is also how RefusedByTheOtherDecodes tells a case
  // from the others, so no two may be the same.
  const char* name;
  std::function<Message(Side&)> encode;
  std::function<void(std::span<const std::uint8_t>, Side&)> decode;
};

const MessageCase message_cases[] = {
    {"ready",
     [](Side&) {
       return child::encode(child::Ready{"seccomp, landlock", "landlock: none here"});
     },
     [](auto m, Side&) { EXPECT_EQ(child::decode_ready(m).confinement, "seccomp, landlock"); }},
    {"refused",
     [](Side&) {
       return child::encode(child::Refused{child::Refusal::bad_image, "too big"});
     },
     [](auto m, Side&) {
       const child::Refused r = child::decode_refused(m);
       EXPECT_EQ(r.why, child::Refusal::bad_image);
       EXPECT_EQ(r.reason, "too big");
     }},
    {"run",
     [](Side& s) {
       fill(s);
       return child::encode(child::Run{123456, std::chrono::milliseconds(250)}, s.input());
     },
     [](auto m, Side& s) {
       const child::Run r = child::decode_run(m, s.input());
       EXPECT_EQ(r.max_blocks, 123456u);
       EXPECT_EQ(r.max_time, std::chrono::milliseconds(250));
       EXPECT_EQ(s.keyboard.peek(), (Key{0x0D, 0x1C}));
       // The middle button is bit 2 of the mask, so held alone it reads as 4.
       EXPECT_EQ(s.mouse.buttons(), 4);
     }},
    {"printed", [](Side&) { return child::encode(child::Printed{std::string("a\0\f", 3)}); },
     [](auto m, Side&) { EXPECT_EQ(child::decode_printed(m).bytes, std::string("a\0\f", 3)); }},
    {"done",
     [](Side& s) {
       fill(s);
       return child::encode(child::Done{Stop::ended, true, "the end"}, s.all());
     },
     [](auto m, Side& s) {
       const child::Done d = child::decode_done(m, s.all());
       EXPECT_EQ(d.stop, Stop::ended);
       EXPECT_TRUE(d.ended);
       EXPECT_EQ(d.crash_message, "the end");
       EXPECT_EQ(s.video.screen()[0], 'A');
       EXPECT_EQ(s.printer.port_status(0), Printer::not_busy | Printer::selected);
       EXPECT_EQ(s.missing, (std::vector<ServiceFunction>{{0x21, 0x4B}}));
     }},
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class ChildMessage : public testing::TestWithParam<MessageCase> {};

// The expectations sit in the case's decode. As `to` starts fresh, the device state they find can
// only have come out of the message.
TEST_P(ChildMessage, DecodesWhatWasEncoded) {
  Side from, to;
  const Message message = GetParam().encode(from);
  GetParam().decode(message, to);
}

TEST_P(ChildMessage, RefusedCutAtAnyByteOrLengthened) {
  Side from;
  const Message message = GetParam().encode(from);
  // Runs from the empty message to one byte short of the whole, which is the only length that may
  // decode. Each cut gets its own Side, so nothing that a refused decode loaded can reach the next
  // one.
  for (std::size_t size = 0; size < message.size(); ++size) {
    Side to;
    const Message cut(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_THROW(GetParam().decode(cut, to), WireError) << "cut to " << size << " bytes";
  }
  for (std::uint8_t extra : {0x00, 0x01, 0xFF}) {
    Side to;
    Message longer = message;
    longer.push_back(extra);
    EXPECT_THROW(GetParam().decode(longer, to), WireError) << "one more byte " << int{extra};
  }
}

// Every other decode refuses a message of this kind.
TEST_P(ChildMessage, RefusedByTheOtherDecodes) {
  Side from;
  const Message message = GetParam().encode(from);
  for (const MessageCase& other : message_cases) {
    // Its own decode accepts the message, so it would fail the expectation below.
    if (std::string(other.name) == GetParam().name) continue;
    Side to;
    EXPECT_THROW(other.decode(message, to), WireError) << other.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChildMessage, testing::ValuesIn(message_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Fields of a Done changed in place, and sections out of order: the decoder
// says no to each.
struct BadDone {
  // spoil edits a message built by RefusesASpoiledOne, whose two-letter crash message fixes the
  // offsets: the length is at bytes 3 to 6, the text at 7 and 8, and the first section at 9.
  // Setting byte 5, the third of a little-endian length, to 0x10 makes a length of 2 into
  // 0x100002.
  const char* name;
  std::function<void(Message&)> spoil;
};

// Done: kind (1), stop (1), ended (1), crash message (4 + n), sections.
const BadDone bad_dones[] = {
    {"unknown_kind", [](Message& m) { m[0] = 0x59; }},
    {"stop_past_idle", [](Message& m) { m[1] = 5; }},
    {"ended_two", [](Message& m) { m[2] = 2; }},
    {"crash_message_longer_than_the_bound", [](Message& m) { m[5] = 0x10; }},
    {"crash_message_with_an_escape", [](Message& m) { m[7] = 0x1B; }},
    {"unknown_section", [](Message& m) { m[7 + 2] = 6; }},
    {"a_section_longer_than_the_message", [](Message& m) { m[7 + 2 + 3] = 0x7F; }},
    {"past_the_largest_message", [](Message& m) { m.resize(child::max_message + 1); }},
};

void PrintTo(const BadDone& c, std::ostream* os) { *os << c.name; }

class ChildDone : public testing::TestWithParam<BadDone> {};

TEST_P(ChildDone, RefusesASpoiledOne) {
  Side from, to;
  fill(from);
  // The text must stay two bytes long, or the offsets in bad_dones point at other fields.
  Message message = child::encode(child::Done{Stop::waiting, false, "ab"}, from.all());
  // The message has to decode before it is spoiled, or the throw below would prove nothing about
  // the changed byte. The temporary Side lives until the end of the full expression, so its
  // pointers hold during the decode, and `to` stays fresh.
  ASSERT_NO_THROW(child::decode_done(message, Side{}.all()));
  GetParam().spoil(message);
  EXPECT_THROW(child::decode_done(message, to.all()), WireError);
}

INSTANTIATE_TEST_SUITE_P(Fields, ChildDone, testing::ValuesIn(bad_dones),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChildSections, EachDeviceOnceAndNoOther) {
  Side from;
  fill(from);
  const Message keyboard_twice = saved_state({&from.keyboard});
  Message twice = keyboard_twice;
  // Skips the second copy's 7 header bytes, so that the result is one header followed by the same
  // keyboard section twice.
  twice.insert(twice.end(), keyboard_twice.begin() + 7, keyboard_twice.end());
  Side to;
  // Only the keyboard is expected here, so the repeat is the one thing wrong with the message.
  EXPECT_THROW(child::decode_done(twice, {&to.keyboard}), WireError);
  // The video where only input is expected, and input without the video.
  EXPECT_THROW(child::decode_done(saved_state(from.all()), to.input()), WireError);
  EXPECT_THROW(child::decode_done(saved_state(from.input()), to.all()), WireError);
}

TEST(ChildSections, TheLargestDoneFitsInAMessage) {
  Side from;
  // One key and, below, one palette call more than a device saves, so that each section is as long
  // as it can get.
  for (std::size_t i = 0; i < Keyboard::saved_keys + 1; ++i) from.keyboard.push({0x41, 0x1E});
  for (std::size_t i = 0; i < Video::kept_palette_calls + 1; ++i) {
    from.video.set_palette(0, 1);
  }
  for (std::uint16_t f = 0; f < max_missing_services; ++f) from.missing.push_back({0x21, f});
  const Message message = child::encode(
      child::Done{Stop::crashed, false, std::string(child::max_text + 10, 'x')}, from.all());
  // A limit raised for any one part has to leave the sum of them within max_message.
  EXPECT_LE(message.size(), child::max_message);
  Side to;
  // The text went in 10 characters too long and comes out at exactly max_text: encode shortens it
  // instead of sending what the decoder would refuse.
  EXPECT_EQ(child::decode_done(message, to.all()).crash_message.size(), child::max_text);
}

}  // namespace
}  // namespace mirald::test
