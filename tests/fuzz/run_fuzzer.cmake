# Fuzzes one target for SECONDS from its corpus without writing into it: the
# corpus files are seeds, new inputs stay in memory, and a finding is saved
# under WORK. libFuzzer first runs every seed whatever the time given, so
# only the first MAX_SEEDS are taken; the replay test runs them all.
file(GLOB_RECURSE seeds ${CORPUS}/*)
list(SORT seeds)
list(LENGTH seeds count)
if(count GREATER MAX_SEEDS)
  list(SUBLIST seeds 0 ${MAX_SEEDS} seeds)
endif()
file(MAKE_DIRECTORY ${WORK})
string(JOIN "," seed_list ${seeds})
file(WRITE ${WORK}/seeds "${seed_list}")
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -seed_inputs=@${WORK}/seeds
          -artifact_prefix=${WORK}/ -print_final_stats=1
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (status ${status}); the input is in ${WORK}")
endif()
