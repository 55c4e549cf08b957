# mirald_system_call_filter(VAR): the engine child's seccomp program, made
# when the build runs by machine/system_calls/filter_maker.cpp with
# libseccomp (target mirald_allowed_calls: the list and libseccomp's
# program of it, which tests compare with). VAR gets the generated source,
# for the library that loads the program.
function(mirald_system_call_filter var)
  get_filename_component(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.. ABSOLUTE)
  set(dir ${root}/machine/system_calls)
  add_library(mirald_allowed_calls STATIC ${dir}/allowed_calls.cpp)
  target_include_directories(mirald_allowed_calls PUBLIC ${root})
  target_link_libraries(mirald_allowed_calls PUBLIC PkgConfig::SECCOMP)
  add_executable(mirald_filter_maker ${dir}/filter_maker.cpp)
  target_link_libraries(mirald_filter_maker PRIVATE mirald_allowed_calls)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/made_system_call_filter.cpp)
  add_custom_command(OUTPUT ${source} COMMAND mirald_filter_maker ${source}
                     DEPENDS mirald_filter_maker VERBATIM)
  set(${var} ${source} PARENT_SCOPE)
endfunction()
