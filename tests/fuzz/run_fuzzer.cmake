# Fuzzes one target for SECONDS from its corpus without writing into it: the
# corpus files are seeds, new inputs stay in memory, and a finding is saved
# under WORK.
file(GLOB_RECURSE seeds ${CORPUS}/*)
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
