// Each device's state as it crosses to the other process of a PcChild:
// a device changed one way, saved and loaded into a fresh one, must save
// the same bytes again and behave the same under every query. The state
// of one device per case, for each device; and what a load refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "machine/printer.h"
#include "machine/video.h"
#include "machine/wire.h"

namespace mirald::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Works for any device with a save(WireOut&). The tests compare states as these bytes, so the
// devices need no equality operator.
template <typename Device>
Bytes saved(const Device& device) {
  WireOut out;
  device.save(out);
  return out.bytes();
}

template <typename Device>
void load(Device& device, const Bytes& bytes) {
  WireIn in(bytes);
  device.load(in);
  in.end();
}

// Each number ends in a comma and each list in a semicolon, so that different values cannot run
// together into the same text: {1, 23} gives "1,23,;" and {12, 3} gives "12,3,;".
std::string numbers_text(std::initializer_list<int> numbers) {
  std::string out;
  for (int n : numbers) out += std::to_string(n) + ",";
  return out + ";";
}

// All that the device shows through its interface, found by using it up.
std::string behaviour(Keyboard& keyboard) {
  // Taking the break and popping the keys empties the keyboard, so this can be asked of a device
  // once, and only after its state has been saved.
  std::string out = std::to_string(keyboard.size()) + (keyboard.take_break() ? " break" : "") + ":";
  while (!keyboard.empty()) {
    const Key key = keyboard.pop();
    out += numbers_text({key.ch, key.scan});
  }
  return out;
}

std::string behaviour(Mouse& mouse) {
  std::string out = std::to_string(mouse.x()) + "," + std::to_string(mouse.y()) + " held " +
                    std::to_string(mouse.buttons()) + " sets " +
                    std::to_string(mouse.position_sets()) + ":";
  // Both members have the same signature, so one loop serves them. Every button is asked for its
  // presses and its releases, as each has a count and a position of its own that must cross.
  for (auto take : {&Mouse::take_presses, &Mouse::take_releases}) {
    for (std::uint16_t button = 0; button < 3; ++button) {
      const Mouse::ButtonReport r = (mouse.*take)(button);
      out += numbers_text({r.count, r.x, r.y});
    }
  }
  return out;
}

std::string behaviour(Printer& printer) {
  std::string out = printer.refusing() ? "refusing:" : "taking:";
  out += numbers_text({printer.port_status(0)});
  // Four bytes outlast the two refusals that the cases below set up at most, so the answers show
  // how many were left, with which status, and what the printer says afterwards.
  for (int i = 0; i < 4; ++i) out += numbers_text({printer.print(0, 'A')});
  return out;
}

std::string behaviour(Video& video) {
  const Video::Frame frame = video.frame();
  std::string out = "mode " + std::to_string(video.mode()) + " border " +
                    std::to_string(video.border()) + " palette " +
                    std::to_string(video.palette_count()) + ":";
  // Prints the calls that were kept, in order, while the count above covers those made:
  // set_palette(0, 4) and then set_palette(1, 1) read as "palette 2:0/4,1/1,".
  for (const auto& [bh, bl] : video.palette_calls())
    out += std::to_string(bh) + "/" + std::to_string(bl) + ",";
  out += " cursor " + std::to_string(frame.cursor.row) + "," + std::to_string(frame.cursor.column) +
         (frame.cursor_visible ? " shown " : " hidden ");
  // The cells go in as raw bytes, so a single wrong character or attribute makes the texts differ.
  out.append(frame.cells.begin(), frame.cells.end());
  return out;
}

// `changed` saved and loaded into `target`, a device as fresh as `fresh`.
template <typename Device>
void expect_carried(Device& changed, const Device& fresh, Device& target) {
  // Saved before anything calls behaviour(), which uses the device up.
  const Bytes bytes = saved(changed);
  // Without this check a case that leaves the saved state as it was would pass even if load did
  // nothing.
  ASSERT_NE(bytes, saved(fresh)) << "the case changes nothing that crosses";
  load(target, bytes);
  // Shows that load restores whatever save wrote. A field that save leaves out would be absent
  // from both sides and go unnoticed here; the comparison of behaviour is there to catch it.
  EXPECT_EQ(saved(target), bytes);
  // Stays last, since it drains both devices.
  EXPECT_EQ(behaviour(target), behaviour(changed));
}

template <typename Device>
struct StateCase {
  // change is applied to a newly made device, and must alter something that save writes, or
  // expect_carried fails the case.
  const char* name;
  std::function<void(Device&)> change;
};

// GoogleTest finds this through the argument's namespace and prints a failing case by its name;
// otherwise it would dump the object's bytes.
template <typename Device>
void PrintTo(const StateCase<Device>& c, std::ostream* os) {
  *os << c.name;
}

template <typename Device>
std::string case_name(const testing::TestParamInfo<StateCase<Device>>& info) {
  // GoogleTest takes only letters, digits and underscores here, and no name twice in a suite.
  return info.param.name;
}

using KeyboardCase = StateCase<Keyboard>;
class KeyboardState : public testing::TestWithParam<KeyboardCase> {};

TEST_P(KeyboardState, CrossesIntact) {
  Keyboard changed, target;
  GetParam().change(changed);
  expect_carried(changed, Keyboard{}, target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardState,
    testing::Values(KeyboardCase{"keys_waiting",
                                 [](Keyboard& k) {
                                   // The three keys include one with a zero character and one with
                                   // a zero scan code, so neither zero may be taken for the end of
                                   // the list or for no key.
                                   k.push({0x0D, 0x1C});
                                   k.push({0x00, 0x51});
                                   k.push({0xE9, 0x00});
                                 }},
                    KeyboardCase{"ctrl_break", [](Keyboard& k) { k.push_break(); }},
                    KeyboardCase{"ctrl_c_then_a_key",
                                 [](Keyboard& k) {
                                   k.push({0x03, 0x2E});
                                   k.push({0x61, 0x1E});
                                 }},
                    KeyboardCase{"a_full_buffer",
                                 [](Keyboard& k) {
                                   // Exactly as many keys as may cross, the most that must arrive
                                   // whole. The character counts up, wrapping past 255, so a key
                                   // lost or out of order shows.
                                   for (std::size_t i = 0; i < Keyboard::saved_keys; ++i)
                                     k.push({static_cast<std::uint8_t>(i), 0x10});
                                 }}),
    case_name<Keyboard>);

TEST(KeyboardStateBound, KeysPastTheBoundStayBehind) {
  Keyboard changed, target;
  for (std::size_t i = 0; i < Keyboard::saved_keys + 10; ++i) changed.push({0x41, 0x1E});
  // save has to do the trimming, as load throws on a count above the bound. Ten keys too many must
  // therefore load without an exception and leave exactly saved_keys.
  load(target, saved(changed));
  EXPECT_EQ(target.size(), Keyboard::saved_keys);
}

using MouseCase = StateCase<Mouse>;
class MouseState : public testing::TestWithParam<MouseCase> {};

TEST_P(MouseState, CrossesIntact) {
  // All three mice are made with the same argument, so they differ only by what the case changes.
  Mouse changed(true), target(true);
  GetParam().change(changed);
  expect_carried(changed, Mouse(true), target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MouseState,
    testing::Values(MouseCase{"left_held", [](Mouse& m) { m.press(Button::left); }},
                    MouseCase{"right_clicked_below",
                              [](Mouse& m) {
                                // Moved first, so that the click's recorded position is not the
                                // one a fresh mouse has.
                                m.move_rows(3);
                                m.press(Button::right);
                                m.release(Button::right);
                              }},
                    MouseCase{"middle_clicked_twice",
                              [](Mouse& m) {
                                // Two clicks make the press and release counts 2, which a state
                                // that only noted that a click happened would lose.
                                for (int i = 0; i < 2; ++i) {
                                  m.press(Button::middle);
                                  m.release(Button::middle);
                                }
                              }},
                    MouseCase{"moved_to_the_top", [](Mouse& m) { m.move_rows(-30); }},
                    MouseCase{"set_by_the_program", [](Mouse& m) { m.set_position(8, 16); }},
                    MouseCase{"queried_after_a_press",
                              [](Mouse& m) {
                                // The button stays held while its press has already been reported,
                                // so the target must show it held without reporting the press
                                // anew.
                                m.press(Button::left);
                                m.take_presses(0);
                              }}),
    case_name<Mouse>);

using PrinterCase = StateCase<Printer>;
class PrinterState : public testing::TestWithParam<PrinterCase> {};

TEST_P(PrinterState, CrossesIntact) {
  Printer changed, target;
  GetParam().change(changed);
  expect_carried(changed, Printer{}, target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterState,
    testing::Values(PrinterCase{"selected", [](Printer& p) { p.set_selected(true); }},
                    PrinterCase{"out_of_paper",
                                [](Printer& p) {
                                  p.set_selected(true);
                                  p.set_out_of_paper(true);
                                }},
                    PrinterCase{"two_time_outs_to_come",
                                [](Printer& p) {
                                  p.set_selected(true);
                                  // Nothing is printed before the save, so both refusals must
                                  // still come, with the time-out status, on the other side.
                                  p.refuse_next(2, Printer::time_out);
                                }},
                    PrinterCase{"refusing_a_byte", [](Printer& p) { p.print(0, 'A'); }},
                    PrinterCase{"one_io_error_left",
                                [](Printer& p) {
                                  p.set_selected(true);
                                  p.refuse_next(2, Printer::io_error);
                                  // Uses up one of the two refusals, so what crosses is the number
                                  // left and not the number first asked for.
                                  p.print(0, 'A');
                                }}),
    case_name<Printer>);

// The bytes a printer took do not cross with its state: they go as they
// come, and the other side takes them in.
TEST(PrinterStateBytes, GoApartThroughTake) {
  Printer changed, target;
  changed.set_selected(true);
  changed.print(0, 'A');
  load(target, saved(changed));
  // The state was saved after the 'A' was printed, yet the target holds no output: were the byte
  // in the state as well, the take below would make it appear twice.
  EXPECT_EQ(target.taken(), "");
  // take_new() hands over the bytes not yet passed on, and take() adds them to the target's own
  // output.
  target.take(changed.take_new());
  EXPECT_EQ(target.taken(), "A");
  EXPECT_EQ(target.taken_count(), 1u);
}

struct VideoCase {
  const char* name;
  bool mono;
  std::function<void(Video&)> change;
};

void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class VideoState : public testing::TestWithParam<VideoCase> {
 protected:
  // Each Video has a memory of its own. On a shared one the target's screen would match without
  // load having carried a single cell. The fixture is built anew for every case, so no screen
  // survives into the next.
  Bytes changed_memory = Bytes(0x110000, 0xEE);
  Bytes fresh_memory = Bytes(0x110000, 0xEE);
  Bytes target_memory = Bytes(0x110000, 0xEE);
};

TEST_P(VideoState, CrossesIntact) {
  // Only this one follows the case's mono flag. The other two are always made as colour, so in the
  // monochrome case, whose change does nothing, the mode is what has to cross.
  Video changed(changed_memory.data(), GetParam().mono, 0x07);
  Video fresh(fresh_memory.data(), false, 0x07);
  Video target(target_memory.data(), false, 0x07);
  GetParam().change(changed);
  expect_carried(changed, fresh, target);
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoState,
                         testing::Values(VideoCase{"monochrome", true, [](Video&) {}},
                                         VideoCase{"text_written", false,
                                                   [](Video& v) {
                                                     v.set_cursor({12, 40});
                                                     v.write_cells('A', 0x4E, 5);
                                                   }},
                                         VideoCase{"cursor_below_the_screen", false,
                                                   [](Video& v) {
                                                     // The last row is 24, so this is one below the
                                                     // screen. Such a row is a state that must cross,
                                                     // unlike row 256 or a negative one, which DeviceLoad
                                                     // expects to be refused.
                                                     v.set_cursor({25, 0});
                                                   }},
                                         VideoCase{"scrolled", false,
                                                   [](Video& v) {
                                                     for (char c : std::string("one\r\ntwo\r\n"))
                                                       v.teletype(static_cast<std::uint8_t>(c));
                                                     // Scrolls after text has been written, so the rows
                                                     // moved and the row filled with attribute 0x17 both
                                                     // have to arrive.
                                                     v.scroll({0, 0, 24, 79}, 1, 0x17, true);
                                                   }},
                                         VideoCase{"border_and_palette", false,
                                                   [](Video& v) {
                                                     // One call for each of the two values of the first
                                                     // argument, 0 and 1, so that the pairs and their
                                                     // order are checked and not just the border.
                                                     v.set_palette(0, 4);
                                                     v.set_palette(1, 1);
                                                   }},
                                         VideoCase{"palette_calls_past_those_kept", false,
                                                   [](Video& v) {
                                                     // Three calls more than are kept, so the count and
                                                     // the length of the list differ and both must cross.
                                                     // The mask keeps the value within 0 to 15, as a
                                                     // border of 16 is refused.
                                                     for (std::size_t i = 0;
                                                          i < Video::kept_palette_calls + 3; ++i)
                                                       v.set_palette(
                                                           0, static_cast<std::uint8_t>(i & 0x0F));
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a load refuses: each state as a device saves it, with one value
// past its range or one byte missing.
struct RefusedState {
  const char* name;
  std::function<bool()> refused;  // true when load threw WireError
};

// Spoils one saved state and tells whether load threw WireError. A value of 0 or more replaces the
// byte at `at`; a negative one cuts the state to `at` bytes, so `at` must then be less than the
// full length. An offset past the end makes bytes.at throw outside the try, which fails the test
// instead of passing for a refusal.
template <typename Device>
bool refuses(Device& device, Bytes bytes, std::size_t at, int value) {
  if (value < 0)
    bytes.resize(at);
  else
    bytes.at(at) = static_cast<std::uint8_t>(value);
  try {
    load(device, bytes);
  } catch (const WireError&) {
    return true;
  }
  // Reached when load accepted the spoiled state, which fails the case.
  return false;
}

// x fills bytes 0 to 3, low byte first, so 0x10 in byte 1 makes it at least 4096. 0xFF in byte 7,
// the top of y, makes y negative. Byte 8 starts the held buttons, where the three real ones use
// bits 0 to 2 and 8 sets bit 3.
bool mouse_refuses(std::size_t at, int value) {
  Mouse mouse(true);
  return refuses(mouse, saved(Mouse(true)), at, value);
}

bool video_refuses(std::size_t at, int value) {
  // Declared before video, which is given a pointer to it.
  Bytes memory(0x110000);
  Video video(memory.data(), false, 0x07);
  // The row is bytes 4 to 7: 1 in byte 5 makes it 256, and 0xFF in byte 7 makes it negative. Byte
  // 21 starts the number of kept palette calls, so 1 there claims a call while the count of calls
  // made is 0. Byte 25 starts the screen's length, 80 x 25 x 2 = 4000 or 0x0FA0, and 0x9F there
  // makes it 3999.
  return refuses(video, saved(video), at, value);
}

bool keyboard_refuses(std::size_t at, int value) {
  Keyboard keyboard;
  // 0x10 in byte 2 of the count claims 0x100000 keys. Cutting at 4 leaves the count but drops the
  // break flag.
  return refuses(keyboard, saved(Keyboard{}), at, value);
}

bool printer_refuses(std::size_t at, int value) {
  Printer printer;
  // Bytes 0 and 7 are flags that may be 0 or 1 only; the offsets follow from 1 + 1 + 4 + 1 bytes
  // ahead of the last one.
  return refuses(printer, saved(Printer{}), at, value);
}

void PrintTo(const RefusedState& c, std::ostream* os) { *os << c.name; }

class DeviceLoad : public testing::TestWithParam<RefusedState> {};

TEST_P(DeviceLoad, RefusesWhatCannotBe) { EXPECT_TRUE(GetParam().refused()); }

// The offsets are those that save writes for a fresh device, so a field added, moved or resized in
// any save means counting them again.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceLoad,
    testing::Values(
        // Keyboard: count (4), break flag (1).
        RefusedState{"keyboard_more_keys_than_the_bound", [] { return keyboard_refuses(2, 0x10); }},
        RefusedState{"keyboard_break_flag_two", [] { return keyboard_refuses(4, 2); }},
        RefusedState{"keyboard_cut_short", [] { return keyboard_refuses(4, -1); }},
        // Mouse: x (4), y (4), held (4), position sets (8), transitions.
        RefusedState{"mouse_x_past_the_screen", [] { return mouse_refuses(1, 0x10); }},
        RefusedState{"mouse_y_negative", [] { return mouse_refuses(7, 0xFF); }},
        RefusedState{"mouse_a_fourth_button", [] { return mouse_refuses(8, 8); }},
        RefusedState{"mouse_release_far_off", [] { return mouse_refuses(33, 0x40); }},
        RefusedState{"mouse_cut_short", [] { return mouse_refuses(70, -1); }},
        // Printer: selected (1), out of paper (1), count (4), status, refusing.
        RefusedState{"printer_selected_three", [] { return printer_refuses(0, 3); }},
        RefusedState{"printer_refusing_two", [] { return printer_refuses(7, 2); }},
        // Video: mode (4), row (4), column (4), border (1), palette count
        // (8), palette calls (4), screen.
        RefusedState{"video_mode_five", [] { return video_refuses(0, 5); }},
        RefusedState{"video_row_past_a_byte", [] { return video_refuses(5, 1); }},
        // A negative row would count as a cursor on the screen.
        RefusedState{"video_row_negative", [] { return video_refuses(7, 0xFF); }},
        RefusedState{"video_border_sixteen", [] { return video_refuses(12, 16); }},
        RefusedState{"video_more_palette_calls_than_made", [] { return video_refuses(21, 1); }},
        RefusedState{"video_screen_short_a_byte", [] { return video_refuses(25, 0x9F); }},
        RefusedState{"video_screen_cut_short", [] { return video_refuses(100, -1); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirald::test
