# Runs the interpreter for a seeding run. Its exit status is not the
# seeding's business (a test ROM may report failures through it); only a
# miss log that was not written is an error.
execute_process(COMMAND ${RUNNER} ${ARGS} OUTPUT_FILE ${OUT} ERROR_FILE ${OUT}.err RESULT_VARIABLE rc)
file(STRINGS ${OUT} wrote REGEX "^miss-log: ")
if(NOT wrote)
  message(FATAL_ERROR "seeding run failed (status ${rc}): ${RUNNER} ${ARGS}; see ${OUT}")
endif()
