# libseccomp as PkgConfig::SECCOMP: the child process that runs a copy's
# engine filters its own system calls with it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)
