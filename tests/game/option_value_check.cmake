# Each game option that takes a value, given as the last word without it,
# is reported and ends the program with status 2 before anything runs.
#   -DPROGRAM= -DROM= -DWORK=

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(option --start-level --boss-rush --voxel-capture)
  execute_process(COMMAND ${PROGRAM} ${ROM} --frames 3 ${option}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2 OR NOT err STREQUAL "${option} needs a value\n")
    message(FATAL_ERROR "${option} without a value ended with status ${rc}:\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
message(STATUS "options without their value refused with status 2")
