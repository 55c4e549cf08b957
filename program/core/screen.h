// Direct access to the text-mode screen buffer. FS holds its segment while
// a routine draws; the compiled code never uses FS for anything else.
#pragma once

#include <stdint.h>

#include "program/core/settings.h"

constexpr uint16_t row_bytes = 160;  // 80 cells of character and attribute
constexpr uint16_t bottom_row = 24 * row_bytes;

constexpr uint16_t screen_offset(uint8_t row, uint8_t column) {
  return row * row_bytes + column * 2;
}

// Points FS at the buffer of the current mode. Drawing routines call it
// first, since a BIOS or driver call in between may have used FS.
static inline void use_screen() { asm volatile("movw %0, %%fs" ::"r"(settings.video_segment)); }

// One cell: the character in the low byte, its attribute in the high byte.
static inline void put_cell(uint16_t offset, uint16_t cell) {
  asm volatile("movw %1, %%fs:(%0)" ::"r"((uint32_t)offset), "r"(cell) : "memory");
}

static inline uint16_t cell(char ch, uint8_t attr) { return (uint16_t)(attr << 8 | (uint8_t)ch); }
