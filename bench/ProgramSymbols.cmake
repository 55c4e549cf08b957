# Writes the sized symbols of the linked program (routines and tables) as a
# C++ table: name, memory offset, size in bytes.
execute_process(COMMAND nm -C -S --defined-only ${ELF}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${ELF}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(rows "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([0-9a-f]+) ([0-9a-f]+) [tT] (.+)$")
    string(APPEND rows "    {\"${CMAKE_MATCH_3}\", 0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}},\n")
  endif()
endforeach()
file(WRITE ${OUTPUT}
"// Generated from ${ELF}.\n#include \"bench/program_symbols.h\"\n\nnamespace mirald::bench {\n\nconst std::vector<ProgramSymbol> program_symbols = {\n${rows}};\n\n}  // namespace mirald::bench\n")
