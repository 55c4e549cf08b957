# The interpreting CPU engine, Debian's libx86emu, as the target
# mirald::x86emu with MIRALD_HAVE_X86EMU defined. It serves the differential
# tests and fuzzing only; without it the build says so, and those tests are
# skipped.
find_path(MIRALD_X86EMU_INCLUDE x86emu.h)
find_library(MIRALD_X86EMU_LIBRARY x86emu)
add_library(mirald_x86emu INTERFACE)
add_library(mirald::x86emu ALIAS mirald_x86emu)
if(MIRALD_X86EMU_INCLUDE AND MIRALD_X86EMU_LIBRARY)
  set(MIRALD_HAVE_X86EMU ON)
  target_include_directories(mirald_x86emu INTERFACE ${MIRALD_X86EMU_INCLUDE})
  target_link_libraries(mirald_x86emu INTERFACE ${MIRALD_X86EMU_LIBRARY})
  target_compile_definitions(mirald_x86emu INTERFACE MIRALD_HAVE_X86EMU)
  message(STATUS "libx86emu: ${MIRALD_X86EMU_LIBRARY}")
else()
  set(MIRALD_HAVE_X86EMU OFF)
  message(WARNING "libx86emu not found (Debian's libx86emu-dev): no interpreting CPU engine, "
                  "and the differential tests and interpreter fuzzing are skipped")
endif()
