# The CPU engine as the target mirald::unicorn. Linked statically where the
# system ships its archive: the shared library is 20 MB whose relocation by
# the dynamic loader took most of a short run's start. --gc-sections then
# leaves out what nothing reaches. Elsewhere, the shared library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(UNICORN REQUIRED IMPORTED_TARGET unicorn)
find_library(MIRALD_UNICORN_ARCHIVE NAMES libunicorn.a HINTS ${UNICORN_LIBRARY_DIRS})
add_library(mirald_unicorn INTERFACE)
add_library(mirald::unicorn ALIAS mirald_unicorn)
if(MIRALD_UNICORN_ARCHIVE)
  find_package(Threads REQUIRED)
  target_include_directories(mirald_unicorn INTERFACE ${UNICORN_INCLUDE_DIRS})
  target_link_libraries(mirald_unicorn INTERFACE ${MIRALD_UNICORN_ARCHIVE} Threads::Threads m)
  target_link_options(mirald_unicorn INTERFACE -Wl,--gc-sections)
  message(STATUS "Unicorn: linked statically from ${MIRALD_UNICORN_ARCHIVE}")
else()
  target_link_libraries(mirald_unicorn INTERFACE PkgConfig::UNICORN)
  message(STATUS "Unicorn: no static archive, linked as a shared library")
endif()
