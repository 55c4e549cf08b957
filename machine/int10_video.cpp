// INT 10h, the BIOS video services: each row takes the registers of one
// function to the screen (machine/video.h) and puts its answer back.
#include "machine/service_table.h"
#include "machine/services.h"

namespace mirald {
namespace {

using namespace undefined_bits;

// The original IBM PC BIOS and others destroy BP when scrolling, and clone
// BIOSes are known not to keep SI or DI.
constexpr Contract video_leaving(std::uint32_t eax) {
  Undefined u = leaving_eax(eax);
  u.esi = u.edi = u.ebp = all;
  return {u};
}

// DH, DL: row and column.
Answer set_cursor(Services& s, Regs& regs) {
  s.video.set_cursor(Cursor{high(regs.dx), low(regs.dx)});
  return Answer::done;
}

Answer read_cursor(Services& s, Regs& regs) {
  const Cursor at = s.video.cursor();
  regs.cx = Video::cursor_shape;
  regs.dx = static_cast<std::uint16_t>((at.row << 8) | at.column);
  return Answer::done;
}

// AL: lines (0 all); BH: the attribute of the blanked rows; CH, CL and DH,
// DL: the window's top left and bottom right corners.
Answer scroll(Services& s, const Regs& regs, bool up) {
  s.video.scroll({high(regs.cx), low(regs.cx), high(regs.dx), low(regs.dx)}, low(regs.ax),
                 high(regs.bx), up);
  return Answer::done;
}

Answer scroll_up(Services& s, Regs& regs) { return scroll(s, regs, true); }

Answer scroll_down(Services& s, Regs& regs) { return scroll(s, regs, false); }

// AL: the character, AH: its attribute.
Answer read_cell(Services& s, Regs& regs) {
  const Video::Cell cell = s.video.cell_at_cursor();
  regs.ax = static_cast<std::uint16_t>((cell.attr << 8) | cell.ch);
  return Answer::done;
}

// AL: the character, BL: the attribute, CX: how many.
Answer write_with_attribute(Services& s, Regs& regs) {
  s.video.write_cells(low(regs.ax), low(regs.bx), regs.cx);
  return Answer::done;
}

Answer write_characters(Services& s, Regs& regs) {
  s.video.write_cells(low(regs.ax), std::nullopt, regs.cx);
  return Answer::done;
}

// BH: the colour id, BL: its value.
Answer set_palette(Services& s, Regs& regs) {
  s.video.set_palette(high(regs.bx), low(regs.bx));
  return Answer::done;
}

Answer teletype(Services& s, Regs& regs) {
  s.video.teletype(low(regs.ax));
  return Answer::done;
}

// AL: the mode, AH: the columns, BH: the display page.
Answer read_mode(Services& s, Regs& regs) {
  set_low(regs.ax, static_cast<std::uint8_t>(s.video.mode()));
  set_high(regs.ax, Video::columns);
  set_high(regs.bx, 0);
  return Answer::done;
}

constexpr ServiceRow video_rows[] = {
    {0x00, "set the video mode"},
    {0x01, "set the cursor shape"},
    {0x02, "set the cursor position", set_cursor, video_leaving(all)},
    {0x03, "read the cursor position and shape", read_cursor},
    {0x04, "read the light pen"},
    {0x05, "select the display page"},
    {0x06, "scroll a window up", scroll_up, video_leaving(all)},
    {0x07, "scroll a window down", scroll_down},
    {0x08, "read the character and attribute at the cursor", read_cell, video_leaving(above_ax)},
    {0x09, "write characters with an attribute", write_with_attribute},
    {0x0A, "write characters only", write_characters},
    {0x0B, "set the border or palette", set_palette, video_leaving(all)},
    {0x0C, "write a pixel"},
    {0x0D, "read a pixel"},
    {0x0E, "teletype output", teletype},
    {0x0F, "read the video mode", read_mode, video_leaving(above_ax)},
    {0x10, "palette registers"},
    {0x11, "character generator"},
    {0x12, "video subsystem configuration"},
    {0x13, "write a string"},
    {0x1A, "display combination code"},
    {0x1B, "functionality and state information"},
    {0x1C, "save or restore the video state"},
    {0x4F, "VESA extensions"},
};

}  // namespace

extern const ServiceTable bios_video_table{0x10, ServiceTable::Select::ah, video_rows};

}  // namespace mirald
