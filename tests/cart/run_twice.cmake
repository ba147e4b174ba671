# Runs the headless runner twice on one image and fails unless both runs
# write the same per-frame hash lines.
# -DZIZ=<runner> -DROM=<image> -DFRAMES=<n> -DOUT=<scratch folder>
if(NOT EXISTS "${ROM}")
  message("SKIP: ${ROM} not found (public test ROMs missing)")
  return()
endif()
file(MAKE_DIRECTORY "${OUT}")
foreach(run a b)
  execute_process(
    COMMAND "${ZIZ}" "${ROM}" --frames ${FRAMES} --hash-out "${OUT}/hash_${run}.txt"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run} of ${ROM} exited with ${rc}")
  endif()
endforeach()
file(STRINGS "${OUT}/hash_a.txt" lines_a)
file(STRINGS "${OUT}/hash_b.txt" lines_b)
list(LENGTH lines_a count)
if(NOT count EQUAL FRAMES)
  message(FATAL_ERROR "expected ${FRAMES} hash lines, got ${count}")
endif()
if(NOT lines_a STREQUAL lines_b)
  message(FATAL_ERROR "the two runs of ${ROM} differ")
endif()
message("identical hashes over ${count} frames")
