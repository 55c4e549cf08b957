// The interrupt tables: one case per function the PC provides, each a call
// through the table checked on what the service did, and the list of
// docs/emulated-pc.md checked against the rows.
#include "machine/service_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/machine/service_calls.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

// The interrupts whose rows are compared with the cases and the document. Each needs a table,
// because the result of service_table is dereferenced without a null check. A case for an
// interrupt left out here still runs, but its rows go unchecked.
constexpr std::uint8_t provided_interrupts[] = {0x10, 0x16, 0x17, 0x21, 0x33};

// Offsets in the data segment that ServiceCalls puts in DS. They lie 100h bytes apart, so a name
// of up to 255 characters and its NUL stays clear of the buffer.
constexpr std::uint16_t name_at = 0x0100;
constexpr std::uint16_t buffer_at = 0x0200;

// A PC's services over a temporary directory.
struct ServicePc {
  // Declared before `calls`, whose options need its path; destruction runs the other way, so the
  // services are gone before the directory is.
  TempDir dir;
  ServiceCalls calls{ServicesOptions{.dir = dir.path()}};
  Services& s = calls.services;

  Regs dos(Regs regs) { return calls.call(0x21, regs); }
  // Copies just the bytes of the view, with no bounds check and no NUL added. A view made from a
  // literal stops before the first NUL, so names given that way end at the zero fill of the PC's
  // memory.
  void put(std::uint16_t offset, std::string_view bytes) {
    std::memcpy(calls.segment().data() + offset, bytes.data(), bytes.size());
  }
  std::string at(std::uint16_t offset, std::size_t count) const {
    return {reinterpret_cast<const char*>(calls.segment().data() + offset), count};
  }
  // A handle on `name`, made by DOS itself.
  std::uint16_t opened(std::string_view name, std::string_view content) {
    // The file is made on the host, then opened for reading and writing (AL = 02h). Carry is not
    // looked at, so a failed open would return DOS's error code as if it were a handle. On a fresh
    // PC the first handle is 5, which the cases below pass in BX.
    dir.write(name, content);
    put(name_at, std::string(name) + '\0');
    return dos({.ax = 0x3D02, .dx = name_at}).ax;
  }
};

// One call on a fresh PC: `before` prepares the state, `in` is what the program loads into its
// registers, and `check` sees the registers and the PC afterwards. DS in `in` has no effect, since
// ServiceCalls sets it for each call.
struct ServiceCase {
  std::uint8_t interrupt;
  Regs in;
  std::function<void(ServicePc&)> before;  // may be empty
  std::function<void(const Regs& out, ServicePc&)> check;
  // Cases that end the program or have to wait must name their answer, as it is compared in every
  // case.
  Answer answer = Answer::done;
};

// The name rests on the interrupt and the function alone, and GoogleTest demands unique names
// within a suite, so a function can have only one case here. The table's own function_of picks the
// number out of the registers.
std::string case_name(const ServiceCase& c) {
  const ServiceTable* table = service_table(c.interrupt);
  const std::uint16_t function = table->function_of(c.in);
  const ServiceRow* row = table->row(function);
  char number[24];
  std::snprintf(number, sizeof number, "INT%02Xh_%02Xh_", c.interrupt, function);
  std::string name = number;
  // GoogleTest takes only letters, digits and underscores in these names, so other characters
  // become '_'. The cast keeps isalnum defined for negative chars. Trailing underscores go
  // afterwards, so an empty row name would leave INT10h_02h.
  for (char ch : row ? row->name : "unknown")
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  while (name.ends_with('_')) name.pop_back();
  return name;
}

// GoogleTest finds this by argument-dependent lookup and shows the name in its messages instead of
// a dump of the object's bytes.
void PrintTo(const ServiceCase& c, std::ostream* os) { *os << case_name(c); }

// Character 61h and scan code 1Eh; INT 16h returns them together as AX = 1E61h, the scan code in
// AH.
const Key key_a{'a', 0x1E};

// Built on the first call and then shared by the instantiation and the coverage test, so both see
// the same list.
const std::vector<ServiceCase>& cases() {
  static const std::vector<ServiceCase> all = {
      // INT 10h
      {0x10,
       {.ax = 0x0200, .dx = 0x0A05},
       {},
       [](const Regs&, ServicePc& pc) {
         // DH is the row and DL the column: 0A05h gives row 10, column 5.
         EXPECT_EQ(pc.s.video.cursor(), (Cursor{10, 5}));
       }},
      {0x10,
       {.ax = 0x0300},
       [](ServicePc& pc) {
         pc.s.video.set_cursor({3, 4});
       },
       [](const Regs& r, ServicePc&) {
         EXPECT_EQ(r.cx, Video::cursor_shape);
         EXPECT_EQ(r.dx, 0x0304);
       }},
      {0x10,
       {.ax = 0x0601, .bx = 0x1E00, .cx = 0x0000, .dx = 0x184F},
       [](ServicePc& pc) { pc.s.video.write_cells('x', 0x07, 1); },
       [](const Regs&, ServicePc& pc) {
         // The window 0000h to 184Fh is the whole screen, rows 0 to 24 and columns 0 to 79. A row
         // takes 80 cells of two bytes, so 24 * 160 + 1 is the attribute of the bottom row's first
         // cell, filled from BH.
         EXPECT_EQ(pc.s.video.screen()[24 * 160 + 1], 0x1E);  // the blanked bottom row
         EXPECT_EQ(pc.s.video.screen()[0], ' ');              // row 0 went up and out
       }},
      {0x10,
       {.ax = 0x0701, .bx = 0x1E00, .cx = 0x0000, .dx = 0x184F},
       [](ServicePc& pc) { pc.s.video.write_cells('x', 0x07, 1); },
       [](const Regs&, ServicePc& pc) {
         EXPECT_EQ(pc.s.video.screen()[1], 0x1E);  // the blanked top row
         EXPECT_EQ(pc.s.video.screen()[160], 'x');
       }},
      {0x10,
       {.ax = 0x0800},
       [](ServicePc& pc) { pc.s.video.write_cells('q', 0x4E, 1); },
       [](const Regs& r, ServicePc&) { EXPECT_EQ(r.ax, 0x4E71); }},
      {0x10,
       {.ax = 0x0941, .bx = 0x001F, .cx = 2},
       {},
       [](const Regs&, ServicePc& pc) {
         const auto cells = pc.s.video.screen();
         // The third cell, still a blank with attribute 07h, shows that the count in CX was kept
         // to. The literal is split because 'A' is a hex digit and would otherwise be read as part
         // of \x1F.
         EXPECT_EQ(std::string(cells.begin(), cells.begin() + 6),
                   "A\x1F"
                   "A\x1F \x07");
       }},
      {0x10,
       {.ax = 0x0A42, .cx = 1},
       [](ServicePc& pc) { pc.s.video.write_cells(' ', 0x2C, 1); },
       [](const Regs&, ServicePc& pc) {
         EXPECT_EQ(pc.s.video.screen()[0], 'B');
         // Function 0Ah writes the character only, so the attribute set beforehand stays.
         EXPECT_EQ(pc.s.video.screen()[1], 0x2C);
       }},
      {0x10,
       {.ax = 0x0B00, .bx = 0x0004},
       {},
       [](const Regs&, ServicePc& pc) { EXPECT_EQ(pc.s.video.border(), 4); }},
      {0x10,
       {.ax = 0x0E43},
       {},
       [](const Regs&, ServicePc& pc) {
         EXPECT_EQ(pc.s.video.screen()[0], 'C');
         EXPECT_EQ(pc.s.video.cursor(), (Cursor{0, 1}));
       }},
      {0x10,
       {.ax = 0x0F00, .bx = 0x1234},
       {},
       [](const Regs& r, ServicePc&) {
         // AH is the 80 columns (50h) and AL is mode 3. Only BH is replaced, by page 0; BL keeps
         // its 34h.
         EXPECT_EQ(r.ax, 0x5003);
         EXPECT_EQ(r.bx, 0x0034);
       }},
      // INT 16h
      {0x16,
       {.ax = 0x0000},
       [](ServicePc& pc) { pc.s.keyboard.push(key_a); },
       [](const Regs& r, ServicePc& pc) {
         EXPECT_EQ(r.ax, 0x1E61);
         EXPECT_TRUE(pc.s.keyboard.empty());
       }},
      {0x16,
       {.ax = 0x0100, .zero = true},
       [](ServicePc& pc) { pc.s.keyboard.push(key_a); },
       [](const Regs& r, ServicePc& pc) {
         // The call starts with the zero flag set, so finding it clear proves the service changed
         // it. The key is only looked at and stays in the queue.
         EXPECT_FALSE(r.zero);
         EXPECT_EQ(r.ax, 0x1E61);
         EXPECT_EQ(pc.s.keyboard.size(), 1u);
       }},
      {0x16, {.ax = 0x02FF}, {}, [](const Regs& r, ServicePc&) { EXPECT_EQ(r.ax, 0x0200); }},
      {0x16, {.ax = 0x1000}, {}, [](const Regs&, ServicePc&) {}, Answer::wait},
      {0x16, {.ax = 0x1100}, {}, [](const Regs& r, ServicePc&) { EXPECT_TRUE(r.zero); }},
      // INT 17h
      {0x17,
       {.ax = 0x0041},
       [](ServicePc& pc) { pc.s.printer.set_selected(true); },
       [](const Regs& r, ServicePc& pc) {
         EXPECT_EQ(r.ax, 0x9041);
         EXPECT_EQ(pc.s.printer.taken(), "A");
       }},
      {0x17,
       {.ax = 0x0100},
       [](ServicePc& pc) { pc.s.printer.set_selected(true); },
       [](const Regs& r, ServicePc&) { EXPECT_EQ(r.ax, 0x9000); }},
      {0x17,
       {.ax = 0x0200, .dx = 1},
       [](ServicePc& pc) { pc.s.printer.set_selected(true); },
       [](const Regs& r, ServicePc&) { EXPECT_EQ(r.ax, 0x0800); }},  // no printer on LPT2
      // INT 21h
      {0x21,
       {.ax = 0x0007},
       {},
       [](const Regs&, ServicePc& pc) { EXPECT_EQ(pc.s.dos.exit_code, 7); },
       Answer::end},
      {0x21,
       {.ax = 0x0200, .dx = 'x'},
       {},
       [](const Regs&, ServicePc& pc) { EXPECT_EQ(pc.s.dos.console.written(), "x"); }},
      {0x21,
       {.ax = 0x0800},
       [](ServicePc& pc) { pc.s.keyboard.push(key_a); },
       [](const Regs& r, ServicePc&) { EXPECT_EQ(r.ax, 0x0861); }},
      {0x21,
       {.ax = 0x0900, .dx = name_at},
       [](ServicePc& pc) { pc.put(name_at, "hi$there"); },
       [](const Regs& r, ServicePc& pc) {
         EXPECT_EQ(pc.s.dos.console.written(), "hi");
         // AL comes back as 24h, the '$' that ended the text; AH still holds the function.
         EXPECT_EQ(r.ax, 0x0924);
       }},
      {0x21,
       {.ax = 0x0B00},
       [](ServicePc& pc) { pc.s.keyboard.push(key_a); },
       [](const Regs& r, ServicePc&) { EXPECT_EQ(r.ax, 0x0BFF); }},
      {0x21, {.ax = 0x1900}, {}, [](const Regs& r, ServicePc&) { EXPECT_EQ(r.ax, 0x1902); }},
      {0x21,
       {.ax = 0x2A00},
       {},
       [](const Regs& r, ServicePc&) {
         // The date is not fixed by the test, so only ranges are checked: year in CX, weekday from
         // 0 in AL, month in DH.
         EXPECT_GE(r.cx, 2000);
         EXPECT_LE(low(r.ax), 6);
         EXPECT_GE(high(r.dx), 1);
         EXPECT_LE(high(r.dx), 12);
       }},
      {0x21,
       {.ax = 0x2C00},
       {},
       [](const Regs& r, ServicePc&) {
         EXPECT_LT(high(r.cx), 24);
         EXPECT_LT(low(r.cx), 60);
         EXPECT_EQ(low(r.dx), 0);
       }},
      {0x21, {.ax = 0x3000}, {}, [](const Regs& r, ServicePc&) { EXPECT_EQ(r.ax, 0x0005); }},
      {0x21, {.ax = 0x3305}, {}, [](const Regs& r, ServicePc&) { EXPECT_EQ(low(r.dx), 3); }},
      {0x21,
       {.ax = 0x3521},
       [](ServicePc& pc) {
         // Vectors lie at the bottom of memory, four bytes each, outside the data segment, so this
         // writes to the memory itself at 84h. The offset comes first, low byte first: 78 56 is
         // 5678h for BX, and 34 12 is 1234h for ES.
         const std::uint8_t vector[] = {0x78, 0x56, 0x34, 0x12};
         std::memcpy(pc.calls.memory.data() + 0x21 * 4, vector, 4);
       },
       [](const Regs& r, ServicePc&) {
         EXPECT_EQ(r.es, 0x1234);
         EXPECT_EQ(r.bx, 0x5678);
       }},
      {0x21,
       {.ax = 0x3C00, .dx = name_at},
       [](ServicePc& pc) { pc.put(name_at, "NEW.TXT\0"); },
       [](const Regs& r, ServicePc& pc) {
         EXPECT_FALSE(r.carry);
         // Handles 0 to 4 are DOS's standard ones, so the first file gets 5.
         EXPECT_EQ(r.ax, 5);
         EXPECT_TRUE(std::filesystem::exists(pc.dir / "NEW.TXT"));
       }},
      {0x21,
       {.ax = 0x3D00, .dx = name_at},
       [](ServicePc& pc) {
         // The names differ in case on purpose: DOS names ignore it, even where the host's file
         // system does not.
         pc.dir.write("OLD.TXT", "abc");
         pc.put(name_at, "old.txt\0");
       },
       [](const Regs& r, ServicePc&) {
         EXPECT_FALSE(r.carry);
         EXPECT_EQ(r.ax, 5);
       }},
      {0x21,
       {.ax = 0x3E00, .bx = 5},
       [](ServicePc& pc) { pc.opened("OLD.TXT", "abc"); },
       [](const Regs& r, ServicePc& pc) {
         EXPECT_FALSE(r.carry);
         EXPECT_EQ(pc.s.dos.files.open_count(), 0u);
       }},
      {0x21,
       {.ax = 0x3F00, .bx = 5, .cx = 8, .dx = buffer_at},
       [](ServicePc& pc) { pc.opened("OLD.TXT", "abc"); },
       [](const Regs& r, ServicePc& pc) {
         EXPECT_FALSE(r.carry);
         // Asking for 8 bytes of a 3-byte file is no error; AX tells how many came.
         EXPECT_EQ(r.ax, 3);
         EXPECT_EQ(pc.at(buffer_at, 3), "abc");
       }},
      {0x21,
       {.ax = 0x4000, .bx = 5, .cx = 2, .dx = buffer_at},
       [](ServicePc& pc) {
         pc.opened("OLD.TXT", "abc");
         pc.put(buffer_at, "xy");
       },
       [](const Regs& r, ServicePc& pc) {
         EXPECT_FALSE(r.carry);
         EXPECT_EQ(r.ax, 2);
         EXPECT_EQ(TempDir::read(pc.dir / "OLD.TXT"), "xyc");
       }},
      {0x21,
       {.ax = 0x4100, .dx = name_at},
       [](ServicePc& pc) {
         pc.dir.write("OLD.TXT", "abc");
         // The drive prefix leads to the same directory as a bare name.
         pc.put(name_at, "C:OLD.TXT\0");
       },
       [](const Regs& r, ServicePc& pc) {
         EXPECT_FALSE(r.carry);
         EXPECT_FALSE(std::filesystem::exists(pc.dir / "OLD.TXT"));
       }},
      {0x21,
       {.ax = 0x4202, .bx = 5, .cx = 0x0000, .dx = 0x0001},
       [](ServicePc& pc) { pc.opened("OLD.TXT", "abc"); },
       [](const Regs& r, ServicePc&) {
         EXPECT_FALSE(r.carry);
         // AL = 02h counts from the end, so 3 + 1 gives position 4, returned in DX:AX. Going past
         // the end is allowed.
         EXPECT_EQ(r.dx, 0);
         EXPECT_EQ(r.ax, 4);
       }},
      {0x21,
       {.ax = 0x4700, .dx = 0x0003, .si = buffer_at},
       [](ServicePc& pc) { pc.put(buffer_at, "junk"); },
       [](const Regs& r, ServicePc& pc) {
         EXPECT_FALSE(r.carry);
         // The root directory is given as an empty string. The junk put there first matters: in
         // zero-filled memory the NUL would be found even if nothing had been written.
         EXPECT_EQ(pc.at(buffer_at, 1), std::string(1, '\0'));
       }},
      {0x21,
       {.ax = 0x4C2A},
       {},
       [](const Regs&, ServicePc& pc) { EXPECT_EQ(pc.s.dos.exit_code, 0x2A); },
       Answer::end},
      // INT 33h
      {0x33,
       {.ax = 0x0000},
       {},
       [](const Regs& r, ServicePc&) {
         EXPECT_EQ(r.ax, 0xFFFF);
         EXPECT_EQ(r.bx, 3);
       }},
      {0x33, {.ax = 0x0001, .bx = 9}, {}, [](const Regs& r, ServicePc&) { EXPECT_EQ(r.bx, 9); }},
      {0x33, {.ax = 0x0002, .bx = 9}, {}, [](const Regs& r, ServicePc&) { EXPECT_EQ(r.bx, 9); }},
      {0x33,
       {.ax = 0x0003},
       [](ServicePc& pc) { pc.s.mouse.press(Button::right); },
       [](const Regs& r, ServicePc&) {
         // Bit 1 is the right button. The mouse was not moved, so CX and DX give its starting
         // position.
         EXPECT_EQ(r.bx, 2);
         EXPECT_EQ(r.cx, 320);
         EXPECT_EQ(r.dx, 96);
       }},
      {0x33,
       {.ax = 0x0004, .cx = 8, .dx = 16},
       {},
       [](const Regs&, ServicePc& pc) {
         EXPECT_EQ(pc.s.mouse.x(), 8);
         EXPECT_EQ(pc.s.mouse.y(), 16);
       }},
      {0x33,
       {.ax = 0x0005, .bx = 2},
       [](ServicePc& pc) { pc.s.mouse.press(Button::middle); },
       [](const Regs& r, ServicePc&) {
         // AX holds the buttons down now (bit 2 is the middle one), while BX goes in as the button
         // asked about and comes back as its number of presses.
         EXPECT_EQ(r.ax, 4);
         EXPECT_EQ(r.bx, 1);
       }},
      {0x33,
       {.ax = 0x0006, .bx = 1},
       [](ServicePc& pc) {
         pc.s.mouse.press(Button::right);
         pc.s.mouse.release(Button::right);
       },
       [](const Regs& r, ServicePc&) {
         // The button is up again, so AX is 0, yet its one release is still counted in BX.
         EXPECT_EQ(r.ax, 0);
         EXPECT_EQ(r.bx, 1);
       }},
      {0x33,
       {.ax = 0x0021},
       [](ServicePc& pc) { pc.s.mouse.press(Button::left); },
       [](const Regs& r, ServicePc& pc) {
         EXPECT_EQ(r.ax, 0xFFFF);
         EXPECT_EQ(pc.s.mouse.buttons(), 0);
       }},
  };
  return all;
}

class ServiceFunctions : public testing::TestWithParam<ServiceCase> {};

TEST_P(ServiceFunctions, DoWhatTheirRowSays) {
  const ServiceCase& c = GetParam();
  ServicePc pc;
  // An empty std::function throws when called, hence the test. The preparation may make DOS calls
  // of its own; the answer compared below is that of the last call, the one under test.
  if (c.before) c.before(pc);
  const Regs out = pc.calls.call(c.interrupt, c.in);
  EXPECT_EQ(pc.calls.answer, c.answer);
  c.check(out, pc);
}

INSTANTIATE_TEST_SUITE_P(Rows, ServiceFunctions, testing::ValuesIn(cases()),
                         [](const auto& info) { return case_name(info.param); });

// Leaves out rows without a handler, which name a function but do not provide it. The pointers
// lead into the table's own rows.
std::vector<const ServiceRow*> provided_rows(const ServiceTable& table) {
  std::vector<const ServiceRow*> rows;
  for (const ServiceRow& row : table.rows)
    if (row.serve) rows.push_back(&row);
  return rows;
}

TEST(ServiceTables, EveryFunctionProvidedHasACase) {
  std::set<std::pair<int, int>> tested;
  // Cases are reduced to pairs of interrupt and function, so registers that differ only in other
  // parts count as the same function.
  for (const ServiceCase& c : cases())
    tested.emplace(c.interrupt, service_table(c.interrupt)->function_of(c.in));
  for (std::uint8_t interrupt : provided_interrupts) {
    for (const ServiceRow* row : provided_rows(*service_table(interrupt)))
      EXPECT_TRUE(tested.contains({interrupt, row->function}))
          << "INT " << std::hex << int(interrupt) << "h function " << row->function << "h";
  }
}

TEST(ServiceTables, EachFunctionHasOneRowAndAName) {
  for (std::uint8_t interrupt : provided_interrupts) {
    std::set<std::uint16_t> seen;
    for (const ServiceRow& row : service_table(interrupt)->rows) {
      // insert reports false for a number already seen. Rows without a handler are checked here
      // too.
      EXPECT_TRUE(seen.insert(row.function).second)
          << "INT " << std::hex << int(interrupt) << "h function " << row.function << "h";
      EXPECT_FALSE(row.name.empty());
    }
  }
}

// The functions that docs/emulated-pc.md lists under each "## INT XXh"
// heading, with the text of their row.
std::map<int, std::map<std::uint16_t, std::string>> documented_functions() {
  std::ifstream in(MIRALD_EMULATED_PC_DOC);
  // A function that returns a value cannot use ASSERT, so an unreadable file gives an empty map,
  // and the caller then stops at the first interrupt it looks up.
  EXPECT_TRUE(in) << MIRALD_EMULATED_PC_DOC;
  const std::regex heading(R"(^## INT ([0-9A-F]{2})h)");
  // Matches two capital hex digits and the text after them, without the spaces before the closing
  // bar. The table's heading and rule lines do not match and are passed over.
  const std::regex row(R"(^\| ([0-9A-F]{2})h \| (.*\S) *\|$)");
  std::map<int, std::map<std::uint16_t, std::string>> documented;
  // -1 means outside any interrupt's section, where table rows are ignored.
  int interrupt = -1;
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    // Tested before the plain "## " check, which an interrupt's heading would also meet. Any other
    // "## " heading closes the section, while "### " does not and stays inside it.
    if (std::regex_search(line, m, heading)) {
      interrupt = std::stoi(m[1], nullptr, 16);
    } else if (line.starts_with("## ")) {
      interrupt = -1;
    } else if (interrupt >= 0 && std::regex_match(line, m, row)) {
      // The match points into `line`, so the text is copied out before the next line is read. If a
      // function is listed twice, the later row wins.
      documented[interrupt][static_cast<std::uint16_t>(std::stoi(m[1], nullptr, 16))] = m[2];
    }
  }
  return documented;
}

TEST(ServiceTables, TheDocumentListsEveryFunctionProvidedAndNoOther) {
  const auto documented = documented_functions();
  for (std::uint8_t interrupt : provided_interrupts) {
    SCOPED_TRACE(testing::Message() << "INT " << std::hex << int(interrupt) << "h");
    const auto listed = documented.find(interrupt);
    // Has to be fatal, as `listed` is dereferenced below; it ends the whole test, so later
    // interrupts are not compared.
    ASSERT_NE(listed, documented.end());
    std::map<std::uint16_t, std::string> rows;
    for (const ServiceRow* row : provided_rows(*service_table(interrupt)))
      rows[row->function] = row->name;
    for (const auto& [function, text] : listed->second) {
      const auto found = rows.find(function);
      if (found == rows.end()) {
        ADD_FAILURE() << "listed but not provided: " << std::hex << function << "h " << text;
        continue;
      }
      // The document may say more than the table, as long as its text begins with the row's name.
      EXPECT_TRUE(text.starts_with(found->second))
          << std::hex << function << "h is listed as \"" << text << "\", named \"" << found->second
          << "\"";
    }
    // The other direction: functions provided but absent from the document.
    for (const auto& [function, name] : rows)
      EXPECT_TRUE(listed->second.contains(function))
          << "not listed: " << std::hex << function << "h " << name;
  }
}

}  // namespace
}  // namespace mirald::test
