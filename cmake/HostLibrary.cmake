# What every host target shares, carried by the interface target mirald_host:
# the tree's root on the include path and, with MIRALD_SANITIZE, AddressSanitizer
# and UBSan when compiling and linking. A host library passes it on, so an
# executable built from instrumented libraries links their runtimes whether or
# not it asks for them. The COM images are linked by ld directly and stay as
# they are.
add_library(mirald_host INTERFACE)
target_include_directories(mirald_host INTERFACE ${CMAKE_SOURCE_DIR})
if(MIRALD_SANITIZE)
  set(sanitize -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_compile_options(mirald_host INTERFACE ${sanitize})
  target_link_options(mirald_host INTERFACE ${sanitize})
else()
  # A fixed-address executable: a position-independent one of this size
  # (Unicorn's tables of pointers for every architecture) has the dynamic
  # loader relocate some 62 000 pointers, and so touch and copy their
  # pages, at every start. The hardening kept: stack protector, read-only
  # relocations bound at start (RELRO, BIND_NOW), no executable stack.
  # The C++ runtime linked in too: loading libstdc++ is the dynamic loader
  # looking up thousands of its symbols at every start.
  target_compile_options(mirald_host INTERFACE -fno-pie -fstack-protector-strong)
  target_link_options(mirald_host INTERFACE -no-pie LINKER:-z,relro,-z,now,-z,noexecstack
                      -static-libstdc++ -static-libgcc)
endif()

# mirald_host_library(NAME SOURCES...): a static library of host code.
function(mirald_host_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC mirald_host)
endfunction()
