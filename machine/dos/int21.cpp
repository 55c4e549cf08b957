// INT 21h, DOS, and INT 20h, its older way to end a program: each row
// takes the registers of one function to a typed service of machine/dos/
// and puts its answer back.
#include <algorithm>
#include <vector>

#include "machine/dos/path.h"
#include "machine/service_table.h"
#include "machine/services.h"

namespace mirald {
namespace {

using namespace undefined_bits;

// Close and delete hand back an error code in AX, and destroy it on
// success.
constexpr Contract error_or_nothing{leaving_eax(all, carry), Contract::Flag::carry,
                                    leaving_eax(above_ax, carry)};

// A failed seek hands back no position in DX:AX, only the error in AX.
constexpr Undefined seek_failed = [] {
  // Starts from what a failed close or delete leaves and adds DX. On an error reply() never runs
  // the step that stores the position, so DX still holds the low word of the offset that was
  // passed in.
  Undefined u = leaving_eax(above_ax, carry);
  u.edx = low_word;
  return u;
}();

// CF clear and the result put in place, or CF set and the error code in AX.
template <class T, class Put>
Answer reply(Regs& regs, const DosResult<T>& result, Put put) {
  // Assigned on both paths, so a success also clears a carry left over from earlier code.
  regs.carry = !result;
  if (result) {
    // Runs on success alone. A failed call therefore changes no register but AX, and no memory of
    // the program.
    put(result.value);
  } else {
    regs.ax = result.error;
  }
  return Answer::done;
}

// For services whose whole answer is one word: the handle of a create or open, the count of a
// write.
template <class T>
Answer reply_in_ax(Regs& regs, const DosResult<T>& result) {
  return reply(regs, result, [&](T value) { regs.ax = static_cast<std::uint16_t>(value); });
}

// For services with nothing to hand back. On success AX stays as it was, which the rows for close
// and delete let a program make no use of.
Answer reply_flag(Regs& regs, const DosResult<>& result) {
  return reply(regs, result, [](std::monostate) {});
}

// The path at DS:DX for `service`, or path not found when it has no end.
template <class Service>
Answer with_path(Services& s, Regs& regs, Service service) {
  const auto path = dos_path_at(s.segment(regs.ds), regs.dx);
  // The service is not called in this case, so an unterminated path touches no file.
  if (!path) return reply_flag(regs, DosError{dos_error::path_not_found});
  return service(*path);
}

// Shared by 00h and 4Ch. AL must be stored before the answer, as Answer::end carries no code
// itself.
Answer end_program(Services& s, Regs& regs) {
  s.dos.exit_code = low(regs.ax);
  return Answer::end;
}

// The console takes a run of bytes, so DL is copied to a local and passed as a run of one.
Answer write_character(Services& s, Regs& regs) {
  const std::uint8_t ch = low(regs.dx);
  s.dos.console.write({&ch, 1});
  return Answer::done;
}

// Up to the '$' at DS:DX, which may lie as far as the end of the segment and
// no further; AL = '$'.
Answer write_string(Services& s, Regs& regs) {
  const auto rest = s.segment(regs.ds).subspan(regs.dx);
  // The '$' is a mark and is not written: for "Hi$" the distance is 2 and two bytes go out.
  // Without a '$' the search stops at the end, and all the rest of the segment is written.
  s.dos.console.write(rest.first(std::find(rest.begin(), rest.end(), '$') - rest.begin()));
  set_low(regs.ax, '$');
  return Answer::done;
}

Answer read_character(Services& s, Regs& regs) {
  // A pending break comes before any key, so the program ends without a character being taken from
  // the console for it.
  if (s.dos.console.take_break()) return Answer::end;
  const auto ch = s.dos.console.read();
  // No register has changed yet, AH included, so the same call can be made again once a key
  // arrives. The test is for a missing character; a character of value zero goes through to AL.
  if (!ch) return Answer::wait;
  set_low(regs.ax, *ch);
  return Answer::done;
}

// Answers at once whether or not a key is there, so a program may poll it. The break is taken here
// too, or a program that polls and never reads could not be stopped by it.
Answer character_waiting(Services& s, Regs& regs) {
  if (s.dos.console.take_break()) return Answer::end;
  set_low(regs.ax, s.dos.console.waiting() ? 0xFF : 0x00);
  return Answer::done;
}

Answer current_drive(Services& s, Regs& regs) {
  set_low(regs.ax, s.dos.system.current_drive());
  return Answer::done;
}

// The year fills CX; the month goes to DH and the day to DL. 25 December gives DX = 0C19h.
Answer get_date(Services& s, Regs& regs) {
  const DosDate date = s.dos.system.date();
  set_low(regs.ax, date.weekday);
  regs.cx = date.year;
  regs.dx = static_cast<std::uint16_t>(date.month << 8 | date.day);
  return Answer::done;
}

// One reading of the clock fills both registers, so CX and DX belong to the same moment. 13:45
// gives CX = 0D2Dh, the hour in CH and the minute in CL.
Answer get_time(Services& s, Regs& regs) {
  const DosTime time = s.dos.system.time();
  regs.cx = static_cast<std::uint16_t>(time.hour << 8 | time.minute);
  regs.dx = static_cast<std::uint16_t>(time.second << 8 | time.hundredths);
  return Answer::done;
}

// The major number belongs in the low byte, the reverse of how a version is written: 6.22 becomes
// 1606h. Functions 30h and 33h both use this, so the two report the same version.
std::uint16_t version_word(DosVersion v) {
  return static_cast<std::uint16_t>(v.minor << 8 | v.major);
}

Answer dos_version(Services& s, Regs& regs) {
  regs.ax = version_word(s.dos.system.version());
  regs.bx = 0;  // no OEM, no serial number
  regs.cx = 0;
  return Answer::done;
}

// AL selects what: the flag (00h get, 01h set), the boot drive (05h), the
// true version (06h, revision 0, in low memory).
Answer control_break(Services& s, Regs& regs) {
  DosSystem& system = s.dos.system;
  switch (low(regs.ax)) {
    case 0x00:
      set_low(regs.dx, system.break_checking());
      break;
    case 0x01:
      // Every value but zero switches checking on: DL = 2 does the same as 1.
      system.set_break_checking(low(regs.dx) != 0);
      break;
    case 0x05:
      set_low(regs.dx, system.boot_drive());
      break;
    case 0x06:
      regs.bx = version_word(system.version());
      regs.dx = 0;
      break;
    default:
      // An AL not handled above is reported in AL alone; carry is not touched here.
      set_low(regs.ax, 0xFF);
      break;
  }
  return Answer::done;
}

// AL is the interrupt number and the answer comes back in ES:BX, so the program loses its old ES.
Answer get_vector(Services& s, Regs& regs) {
  const FarPointer vector = s.dos.system.vector(low(regs.ax));
  regs.bx = vector.offset;
  regs.es = vector.segment;
  return Answer::done;
}

Answer create_file(Services& s, Regs& regs) {
  return with_path(s, regs, [&](const std::string& path) {
    return reply_in_ax(regs, s.dos.files.create(path, regs.cx));
  });
}

// AL: the access in its low three bits, the sharing mode above them.
Answer open_file(Services& s, Regs& regs) {
  return with_path(s, regs, [&](const std::string& path) {
    // AL = 42h gives access 2, read and write, with the sharing mode dropped. The mask also lets 3
    // to 7 through, which leaves open() to answer them.
    return reply_in_ax(regs, s.dos.files.open(path, low(regs.ax) & 0x07));
  });
}

Answer close_handle(Services& s, Regs& regs) {
  return reply_flag(regs, s.dos.files.close(regs.bx));
}

// Into DS:DX.
Answer read_handle(Services& s, Regs& regs) {
  return reply(regs, s.dos.files.read(regs.bx, regs.cx),
               [&](const std::vector<std::uint8_t>& data) {
                 // The length is what was read, not CX. With CX = 512 and 100 bytes left in the
                 // file, 100 bytes are stored, AX = 100 and carry is clear; the rest of the buffer
                 // keeps its contents.
                 s.write(regs.ds, regs.dx, data);
                 regs.ax = static_cast<std::uint16_t>(data.size());
               });
}

// A count of zero must get through to write(), where it makes the file end at the pointer. A full
// disk shows as AX below CX with carry clear, not as an error.
Answer write_handle(Services& s, Regs& regs) {
  return reply_in_ax(regs, s.dos.files.write(regs.bx, s.read(regs.ds, regs.dx, regs.cx)));
}

Answer delete_file(Services& s, Regs& regs) {
  return with_path(
      s, regs, [&](const std::string& path) { return reply_flag(regs, s.dos.files.remove(path)); });
}

// AL: the origin; CX:DX the offset, and DX:AX the new position.
Answer move_pointer(Services& s, Regs& regs) {
  // The offset is signed: CX = FFFFh with DX = FFF6h is -10, which from origin 2 means ten bytes
  // before the end. CX is widened before the shift so that its top bit becomes the sign.
  const auto offset = static_cast<std::int32_t>((std::uint32_t{regs.cx} << 16) | regs.dx);
  return reply(regs, s.dos.files.seek(regs.bx, low(regs.ax), offset), [&](std::uint32_t at) {
    // Position 12345h comes back as DX = 1 and AX = 2345h.
    regs.dx = static_cast<std::uint16_t>(at >> 16);
    regs.ax = static_cast<std::uint16_t>(at);
  });
}

// DL: the drive; the path goes to DS:SI, NUL-terminated.
Answer current_directory(Services& s, Regs& regs) {
  return reply(regs, s.dos.system.current_directory(low(regs.dx)), [&](const std::string& path) {
    // The extra byte is the NUL that c_str() guarantees after the text, so an empty path still
    // writes one byte.
    s.write(regs.ds, regs.si,
            std::span(reinterpret_cast<const std::uint8_t*>(path.c_str()), path.size() + 1));
    regs.ax = 0x0100;
  });
}

// Answers in the same form as a failed service, so a program that tests carry after the call sees
// the failure.
void invalid_function(Regs& regs) {
  regs.ax = dos_error::invalid_function;
  regs.carry = true;
}

// Keyed by AH. A row with just a number and a name has no handler; to serve that function, add one
// as the third field. A contract goes with it where registers or flags come back undefined, and an
// input kind where it reads or polls the keyboard, as 08h and 0Bh do.
constexpr ServiceRow dos_rows[] = {
    {0x00, "end the program", end_program},
    {0x01, "read a character with echo"},
    {0x02, "write a character", write_character},
    {0x03, "read from the auxiliary device"},
    {0x04, "write to the auxiliary device"},
    {0x05, "write to the printer"},
    {0x06, "direct console input and output"},
    {0x07, "read a character directly, without echo"},
    {0x08, "read a character without echo", read_character, Contract{leaving_eax(above_al)},
     Input::reads},
    {0x09, "write a string", write_string, Contract{leaving_eax(above_al)}},
    {0x0A, "read a line into a buffer"},
    {0x0B, "is a character waiting?", character_waiting, Contract{leaving_eax(above_al)},
     Input::key_status},
    {0x0C, "empty the keyboard buffer and read"},
    {0x0D, "reset the disks"},
    {0x0E, "select the current drive"},
    {0x0F, "open a file with an FCB"},
    {0x10, "close a file with an FCB"},
    {0x11, "find the first file with an FCB"},
    {0x12, "find the next file with an FCB"},
    {0x13, "delete files with an FCB"},
    {0x14, "read the next record with an FCB"},
    {0x15, "write the next record with an FCB"},
    {0x16, "create a file with an FCB"},
    {0x17, "rename files with an FCB"},
    {0x19, "current drive", current_drive, Contract{leaving_eax(above_al)}},
    {0x1A, "set the disk transfer address"},
    {0x1B, "allocation information of the current drive"},
    {0x1C, "allocation information of a drive"},
    {0x21, "read a record with an FCB"},
    {0x22, "write a record with an FCB"},
    {0x23, "file size with an FCB"},
    {0x24, "set the record number of an FCB"},
    {0x25, "set an interrupt vector"},
    {0x26, "create a program segment prefix"},
    {0x27, "read records with an FCB"},
    {0x28, "write records with an FCB"},
    {0x29, "parse a file name into an FCB"},
    {0x2A, "get the date", get_date},
    {0x2B, "set the date"},
    {0x2C, "get the time", get_time},
    {0x2D, "set the time"},
    {0x2E, "set the verify flag"},
    {0x2F, "get the disk transfer address"},
    {0x30, "DOS version", dos_version},
    {0x31, "end the program and stay resident"},
    {0x32, "drive parameter block"},
    {0x33, "get or set the Ctrl-Break flag", control_break},
    {0x34, "address of the InDOS flag"},
    {0x35, "get an interrupt vector", get_vector},
    {0x36, "free disk space"},
    {0x37, "get or set the switch character"},
    {0x38, "country information"},
    {0x39, "create a directory"},
    {0x3A, "remove a directory"},
    {0x3B, "change the current directory"},
    {0x3C, "create a file", create_file, Contract{leaving_eax(above_ax, carry)}},
    {0x3D, "open a file", open_file, Contract{leaving_eax(above_ax, carry)}},
    {0x3E, "close a handle", close_handle, error_or_nothing},
    {0x3F, "read from a handle", read_handle, Contract{leaving_eax(above_ax, carry)}},
    {0x40, "write to a handle", write_handle, Contract{leaving_eax(above_ax, carry)}},
    {0x41, "delete a file", delete_file, error_or_nothing},
    {0x42, "move the file pointer", move_pointer,
     Contract{leaving_eax(above_ax, carry), Contract::Flag::carry, seek_failed}},
    {0x43, "get or set a file's attributes"},
    {0x44, "device control (IOCTL)"},
    {0x45, "duplicate a handle"},
    {0x46, "force a duplicate of a handle"},
    {0x47, "current directory", current_directory},
    {0x48, "allocate memory"},
    {0x49, "free memory"},
    {0x4A, "resize a memory block"},
    {0x4B, "load or run a program"},
    {0x4C, "end the program with a return code", end_program},
    {0x4D, "return code of a child program"},
    {0x4E, "find the first matching file"},
    {0x4F, "find the next matching file"},
    {0x50, "set the current PSP"},
    {0x51, "get the current PSP"},
    {0x52, "list of lists"},
    {0x54, "get the verify flag"},
    {0x56, "rename a file"},
    {0x57, "get or set a file's date and time"},
    {0x58, "get or set the memory allocation strategy"},
    {0x59, "extended error information"},
    {0x5A, "create a temporary file"},
    {0x5B, "create a new file"},
    {0x5C, "lock or unlock part of a file"},
    {0x5D, "network and file sharing"},
    {0x5E, "network machine name and printer setup"},
    {0x5F, "network redirection"},
    {0x60, "full path of a name"},
    {0x62, "get the PSP address"},
    {0x63, "lead byte table"},
    {0x65, "extended country information"},
    {0x66, "get or set the code page"},
    {0x67, "set the number of handles"},
    {0x68, "commit a file to disk"},
    {0x69, "get or set the disk serial number"},
    {0x6A, "commit a file to disk"},
    {0x6C, "extended open or create"},
};

// The table below selects by no register, so the 00h here is not compared with AH. Unlike
// end_program, this handler leaves exit_code alone.
constexpr ServiceRow dos_end_rows[] = {
    {0x00, "end the program", [](Services&, Regs&) { return Answer::end; }},
};

}  // namespace

// A const at namespace scope is private to its source file by default; extern makes the table
// visible to others.
extern const ServiceTable dos_table{0x21, ServiceTable::Select::ah, dos_rows, Input::none,
                                    invalid_function};

extern const ServiceTable dos_end_table{0x20, ServiceTable::Select::none, dos_end_rows};

}  // namespace mirald
