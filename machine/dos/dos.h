// The DOS of the emulated PC: its console, its calls about the system and
// its files, and the code the program ended with. The INT 21h table
// (machine/dos/int21.cpp) takes each call to one of them.
#pragma once

#include <cstdint>
#include <filesystem>

#include "machine/dos/console.h"
#include "machine/dos/files.h"
#include "machine/dos/system.h"
#include "machine/keyboard.h"

namespace mirald {

struct Dos {
  // `memory` is the PC's first megabyte, where the vectors lie; `drive` is
  // the current drive, 'A' to 'Z', and `dir` its current directory.
  Dos(Keyboard& keyboard, const std::uint8_t* memory, char drive, std::filesystem::path dir,
      bool read_only);

  DosConsole console;
  DosSystem system;
  DosFiles files;
  std::uint8_t exit_code = 0;
};

}  // namespace mirald
