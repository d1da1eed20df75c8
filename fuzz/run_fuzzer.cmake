# Runs one fuzzer as a test: from an empty work folder and a fixed seed, so
# that every run sees nearly the same inputs, with the committed seeds read
# alongside.
#   cmake -DFUZZER=... -DWORK=... -DSEEDS=... -DRUNS=... -P run_fuzzer.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

execute_process(
    COMMAND "${FUZZER}" -seed=1 -runs=${RUNS} -max_total_time=600 -timeout=10
            -rss_limit_mb=4096 -print_final_stats=1 "${WORK}" "${SEEDS}"
    WORKING_DIRECTORY "${WORK}/.."
    RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} stopped with ${result}: see the report above")
endif()
