# mirald_discover_tests(TARGET [SUITES suite... LABELS label...]...
#                       [PROPERTIES property value...])
# Registers TARGET's GoogleTest tests with CTest. The suites of each
# SUITES ... LABELS ... group carry those labels, so that `ctest -L tmux`
# runs them and `ctest -LE tmux` leaves them out; the other tests carry none.
# A suite is named as in TEST_P(Suite, ...), whatever its instantiation.
function(mirald_discover_tests target)
  set(groups 0)
  set(mode properties)
  set(properties)
  set(labelled)
  foreach(arg ${ARGN})
    if(arg STREQUAL "SUITES")
      math(EXPR groups "${groups} + 1")
      set(mode suites)
    elseif(arg STREQUAL "LABELS")
      set(mode labels)
    elseif(arg STREQUAL "PROPERTIES")
      set(mode properties)
    elseif(mode STREQUAL "suites")
      list(APPEND suites_${groups} "${arg}.*" "*/${arg}.*")
      list(APPEND labelled "${arg}.*" "*/${arg}.*")
    elseif(mode STREQUAL "labels")
      list(APPEND labels_${groups} ${arg})
    else()
      list(APPEND properties ${arg})
    endif()
  endforeach()
  # A list can pass through gtest_discover_tests's PROPERTIES only as its
  # first element, so the labels are set by a script of our own that CTest
  # reads after the discovered tests.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${script} "")
  set(group 1)
  while(group LESS_EQUAL groups)
    list(JOIN suites_${group} ":" filter)
    set(tests mirald_${target}_${group})
    gtest_discover_tests(${target} TEST_FILTER ${filter} TEST_LIST ${tests} DISCOVERY_TIMEOUT 60
                         PROPERTIES ${properties})
    file(APPEND ${script} "foreach(test IN LISTS ${tests})\n"
                          "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels_${group}}\")\n"
                          "endforeach()\n")
    math(EXPR group "${group} + 1")
  endwhile()
  list(JOIN labelled ":" filter)
  gtest_discover_tests(${target} TEST_FILTER "-${filter}" DISCOVERY_TIMEOUT 60
                       PROPERTIES ${properties})
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
