#include "machine/service_contracts.h"

namespace mirald {
namespace {

constexpr std::uint32_t all = 0xFFFFFFFF;
constexpr std::uint32_t above_ax = 0xFFFF0000;
constexpr std::uint32_t above_al = 0xFFFFFF00;
constexpr std::uint32_t all_but_ah = 0xFFFF00FF;
constexpr std::uint32_t carry = 0x0001;
constexpr std::uint32_t zero = 0x0040;
// CF, PF, AF, ZF, SF, OF. The direction, interrupt and trap flags come
// back as they were: every caller counts on that.
constexpr std::uint32_t status_flags = 0x08D5;

// AX selects the function, so none of EAX is promised beyond what comes
// back in it; FS and GS are in no interface of the 8086 era.
Undefined leaving_eax(std::uint32_t eax, std::uint32_t returned_flags = 0) {
  Undefined u;
  u.eax = eax;
  u.eflags = status_flags & ~returned_flags;
  u.fs_gs = true;
  return u;
}

std::optional<Undefined> bios_video(std::uint8_t function) {
  Undefined u;
  switch (function) {
    case 0x02:  // set the cursor
    case 0x06:  // scroll up
    case 0x0B:  // colour palette
      u = leaving_eax(all);
      break;
    case 0x08:  // character and attribute at the cursor: AX
    case 0x0F:  // video mode: AL, columns in AH, page in BH
      u = leaving_eax(above_ax);
      break;
    default:
      return std::nullopt;
  }
  // The original IBM PC BIOS and others destroy BP when scrolling, and
  // clone BIOSes are known not to keep SI or DI.
  u.esi = u.edi = u.ebp = all;
  return u;
}

std::optional<Undefined> dos(const Regs& call, const Regs& answer) {
  switch (high(call.ax)) {
    case 0x08:  // character input: AL
    case 0x09:  // write a string: AL = '$'
    case 0x0B:  // input status: AL
    case 0x19:  // current drive: AL
      return leaving_eax(above_al);
    case 0x3C:  // create, open, read, write: AX = handle, count or error
    case 0x3D:
    case 0x3F:
    case 0x40:
      return leaving_eax(above_ax, carry);
    case 0x3E:  // close, delete: AX = an error code, destroyed on success
    case 0x41:
      return leaving_eax(answer.carry ? above_ax : all, carry);
    case 0x42: {  // seek: DX:AX = the new position, AX = an error code
      Undefined u = leaving_eax(above_ax, carry);
      if (answer.carry) u.edx = 0x0000FFFF;
      return u;
    }
    default:
      return std::nullopt;
  }
}

std::optional<Undefined> bios_keyboard(const Regs& call, const Regs& answer) {
  switch (high(call.ax)) {
    case 0x00:  // read a key: AX
      return leaving_eax(above_ax);
    case 0x01:  // key status: ZF, and AX = the key when one waits
      return leaving_eax(answer.zero ? all : above_ax, zero);
    case 0x02:  // shift state: AL
      return leaving_eax(above_al);
    default:
      return std::nullopt;
  }
}

std::optional<Undefined> mouse_driver(const Regs& call) {
  switch (call.ax) {
    case 0x00:  // reset: AX, BX
    case 0x21:
    case 0x06:  // release data: AX to DX
      return leaving_eax(above_ax);
    case 0x03:  // position and buttons: BX to DX
    case 0x04:  // set the position
      return leaving_eax(all);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Undefined> undefined_after(std::uint32_t intno, const Regs& call,
                                         const Regs& answer) {
  switch (intno) {
    case 0x10:
      return bios_video(high(call.ax));
    case 0x16:
      return bios_keyboard(call, answer);
    case 0x17:  // printer: status in AH
      if (high(call.ax) > 0x02) return std::nullopt;
      return leaving_eax(all_but_ah);
    case 0x21:
      return dos(call, answer);
    case 0x33:
      return mouse_driver(call);
    default:
      return std::nullopt;
  }
}

}  // namespace mirald
