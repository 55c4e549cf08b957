# Fuzzes one target for SECONDS from its corpus without writing into it: the
# corpus files are seeds, new inputs stay in memory, and a finding is saved
# under WORK. libFuzzer first runs every seed whatever the time given, so
# only the first MAX_SEEDS are taken; the replay test runs them all.
#
# Unicorn 2.0.1 itself aborts ("tcg fatal error") or hangs inside its code
# generator on some instruction streams. Shot and the runner contain both in
# the CPU engine's child process; the in-process targets cannot, so such a
# finding is said and kept but does not fail the run. Any other one does.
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
  RESULT_VARIABLE status
  ERROR_FILE ${WORK}/log)
file(READ ${WORK}/log log)
message("${log}")
if(NOT status EQUAL 0)
  string(FIND "${log}" "tcg fatal error" engine_abort)
  string(FIND "${log}" "libFuzzer: timeout" timeout)
  string(FIND "${log}" " in tb_gen_code" in_generator)
  if(NOT engine_abort EQUAL -1 OR (NOT timeout EQUAL -1 AND NOT in_generator EQUAL -1))
    message("${FUZZER} met a known fault of Unicorn's code generator; the input is in ${WORK}")
  else()
    message(FATAL_ERROR "${FUZZER} found a fault (status ${status}); the input is in ${WORK}")
  endif()
endif()
