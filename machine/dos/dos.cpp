/*
 * Builds the console, system and files parts, giving the last two the same drive.
 */
#include "machine/dos/dos.h"

#include <utility>

namespace mirald {

Dos::Dos(Keyboard& keyboard, const std::uint8_t* memory, char drive, std::filesystem::path dir,
         bool read_only)
    : console(keyboard), system(memory, drive), files(std::move(dir), drive, read_only) {}

}  // namespace mirald
