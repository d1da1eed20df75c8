# Runs one fuzzer as a test: from an empty work folder and a fixed seed, so
# that every run sees nearly the same inputs, with the committed seeds read
# alongside.
#   cmake -DFUZZER=... -DWORK=... -DSEEDS=... -DRUNS=... -P run_fuzzer.cmake
#
# Every run reads all RUNS inputs, however long a slow machine takes: a cap on
# the time would end a slow run early, and libFuzzer would still exit 0 as if
# it had read them all. ctest's timeout for the test bounds it instead. An
# input that takes a minute is a read that never ends; a busy machine can take
# seconds over one that takes a fraction of one here.

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

execute_process(
    COMMAND "${FUZZER}" -seed=1 -runs=${RUNS} -timeout=60
            -rss_limit_mb=4096 -print_final_stats=1 "${WORK}" "${SEEDS}"
    WORKING_DIRECTORY "${WORK}/.."
    RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} stopped with ${result}: see the report above")
endif()
