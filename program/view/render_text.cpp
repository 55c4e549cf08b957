// Paints text rows 1 to 23 from the line at `top`: no wrapping, a line
// wider than the screen is cut at the right edge.
//
// This runs on every turn of the main loop, so it is written for the CPU:
// SI reads the text, ES:DI writes cells (AH holds the attribute), BX is the
// end of the row being drawn. While fewer than 80 columns are used, CX
// counts the columns left and a character costs five instructions; from
// column 80 on, DX counts columns as they are consumed, and past 81 the
// rest of the line is skipped up to its LF.
#include "program/core/commands.h"
#include "program/core/screen.h"
#include "program/core/settings.h"

void render_text() {
  uint16_t read = settings.top;
  asm volatile(
      "  pushw %%es\n"
      "  movw %[segment], %%es\n"
      "  movw %[first_row], %%di\n"
      "  leaw 160(%%di), %%bx\n"
      "  movb %[attr], %%ah\n"
      ".Lnew_row%=:\n"
      "  movw $80, %%cx\n"
      // Fewer than 80 columns used: CX = 80 - column.
      ".Lfast%=:\n"
      "  lodsb\n"
      "  cmpb $0x1F, %%al\n"
      "  jbe .Lcontrol%=\n"
      "  stosw\n"
      "  loop .Lfast%=\n"
      ".Lat_80%=:\n"
      // The 80th column is used; the 80th cell of row 23 ends the drawing.
      "  cmpw %[bottom_row], %%di\n"
      "  je .Ldone%=\n"
      "  movw $80, %%dx\n"
      "  jmp .Lslow%=\n"
      ".Lcontrol%=:\n"
      "  cmpb $0x0A, %%al\n"
      "  je .Lend_of_row%=\n"
      "  testb %%al, %%al\n"
      "  jz .Ldone%=\n"
      "  cmpb $0x09, %%al\n"
      "  je .Lfast_tab%=\n"
      // CR and the other control bytes take a column and leave no cell.
      "  loop .Lfast%=\n"
      "  jmp .Lat_80%=\n"
      ".Lfast_tab%=:\n"
      // Four blanks; the column count crosses 80 only when CX <= 4.
      "  movb $0x20, %%al\n"
      "  cmpw $4, %%cx\n"
      "  jbe .Ltab_to_slow%=\n"
      "  stosw\n"
      "  stosw\n"
      "  stosw\n"
      "  stosw\n"
      "  subw $4, %%cx\n"
      "  jmp .Lfast%=\n"
      ".Ltab_to_slow%=:\n"
      "  movw $84, %%dx\n"
      "  subw %%cx, %%dx\n"
      "  jmp .Ltab_blanks%=\n"
      // 80 columns or more used: DX = column.
      ".Lslow%=:\n"
      "  lodsb\n"
      "  cmpw $81, %%dx\n"
      "  ja .Lskip%=\n"
      "  incw %%dx\n"
      "  cmpb $0x1F, %%al\n"
      "  ja .Lslow%=\n"
      "  cmpb $0x0A, %%al\n"
      "  je .Lend_of_row%=\n"
      "  testb %%al, %%al\n"
      "  jz .Ldone%=\n"
      "  cmpb $0x09, %%al\n"
      "  jne .Lslow%=\n"
      "  movb $0x20, %%al\n"
      "  addw $3, %%dx\n"
      ".Ltab_blanks%=:\n"
      // Blanks only while the row has fewer than 80 cells.
      "  movw $4, %%cx\n"
      ".Ltab_cell%=:\n"
      "  cmpw %%bx, %%di\n"
      "  je .Ltab_done%=\n"
      "  stosw\n"
      "  loop .Ltab_cell%=\n"
      ".Ltab_done%=:\n"
      "  cmpw %[bottom_row], %%di\n"
      "  jne .Lslow%=\n"
      "  jmp .Ldone%=\n"
      ".Lskip%=:\n"
      "  cmpb $0x0A, %%al\n"
      "  je .Lend_of_row%=\n"
      "  testb %%al, %%al\n"
      "  jnz .Lslow%=\n"
      "  jmp .Ldone%=\n"
      ".Lend_of_row%=:\n"
      // Blanks to the end of the row; the next row starts there.
      "  movb $0x20, %%al\n"
      "  movw %%bx, %%cx\n"
      "  subw %%di, %%cx\n"
      "  shrw $1, %%cx\n"
      "  rep stosw\n"
      "  addw $160, %%bx\n"
      "  cmpw %[bottom_row], %%di\n"
      "  jne .Lnew_row%=\n"
      ".Ldone%=:\n"
      "  popw %%es\n"
      : "+S"(read)
      : [segment] "rm"(settings.video_segment), [attr] "m"(settings.text_attr),
        [first_row] "i"(row_bytes), [bottom_row] "i"(bottom_row)
      : "eax", "ebx", "ecx", "edx", "edi", "memory", "cc");
}
