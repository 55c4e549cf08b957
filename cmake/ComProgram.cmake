# Builds a DOS COM image from freestanding C++: compiled for real mode by the
# system g++, linked to ELF by a linker script that lays out every byte, and
# copied out as a flat binary.
set(MIRALD_REAL_MODE_FLAGS
  -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables -fno-pic -fno-pie -nostdlib
  -fno-stack-protector -fcf-protection=none -fno-threadsafe-statics
  -malign-data=abi -ffunction-sections -fdata-sections -g0)

# add_com_program(NAME OUTPUT file.com LINKER_SCRIPT script SOURCES ...)
function(add_com_program name)
  cmake_parse_arguments(COM "" "OUTPUT;LINKER_SCRIPT" "SOURCES;INCLUDES" ${ARGN})
  add_library(${name}_objects OBJECT ${COM_SOURCES})
  target_compile_options(${name}_objects PRIVATE ${MIRALD_REAL_MODE_FLAGS})
  target_include_directories(${name}_objects PRIVATE ${CMAKE_SOURCE_DIR} ${COM_INCLUDES})
  set(elf ${CMAKE_CURRENT_BINARY_DIR}/${name}.elf)
  add_custom_command(
    OUTPUT ${COM_OUTPUT}
    COMMAND ld -m elf_i386 -T ${COM_LINKER_SCRIPT} --gc-sections --no-warn-rwx-segments
            -Map=${CMAKE_CURRENT_BINARY_DIR}/${name}.map -o ${elf}
            $<TARGET_OBJECTS:${name}_objects>
    COMMAND objcopy -O binary ${elf} ${COM_OUTPUT}
    DEPENDS ${name}_objects $<TARGET_OBJECTS:${name}_objects> ${COM_LINKER_SCRIPT}
    COMMAND_EXPAND_LISTS
    COMMENT "Linking COM image ${name}")
  add_custom_target(${name} ALL DEPENDS ${COM_OUTPUT})
endfunction()

# embed_binary(FILE symbol OUTPUT file.cpp): a C++ source holding the bytes
# of FILE as `extern const std::span<const std::uint8_t> symbol` in mirald.
function(embed_binary input symbol output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DSYMBOL=${symbol} -DOUTPUT=${output}
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedBinary.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/EmbedBinary.cmake)
endfunction()
