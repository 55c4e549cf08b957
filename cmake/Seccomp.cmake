# libseccomp as PkgConfig::SECCOMP: the child process that runs a copy's
# engine filters its own system calls with it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)
# Linked from its archive where the system ships one: one shared library
# fewer for the dynamic loader to map and bind at every start.
find_library(MIRALD_SECCOMP_ARCHIVE NAMES libseccomp.a HINTS ${SECCOMP_LIBRARY_DIRS})
if(MIRALD_SECCOMP_ARCHIVE)
  set_target_properties(PkgConfig::SECCOMP PROPERTIES INTERFACE_LINK_LIBRARIES
                                                      ${MIRALD_SECCOMP_ARCHIVE})
endif()
