# The sources of mirald_cli_line, named once for the main build and for the
# libFuzzer build, which compiles them with its own compiler: reading command
# lines and copies, and the commands that need the maker alone.
set(cli_line_sources
    colour_saving.cpp
    copy_file.cpp
    info_command.cpp
    make_command.cpp
    option_scanner.cpp
    rename_command.cpp
    standard_output.cpp
    text_command.cpp)
