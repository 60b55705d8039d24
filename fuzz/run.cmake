# cmake -DEXE=<fuzz target> -DSEEDS=<seed corpus> -DWORK=<scratch dir> -DSECONDS=<n> -P run.cmake
# New inputs go to the scratch corpus, never into the seeds in the repository;
# a crash, leak, timeout or sanitizer report leaves its input in WORK/artifacts.
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
execute_process(COMMAND ${EXE} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=3072 -print_final_stats=1
                        -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus ${SEEDS}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(GLOB findings ${WORK}/artifacts/*)
  message(FATAL_ERROR "fuzz: ${EXE} found a fault (exit ${result}); inputs: ${findings}")
endif()
