# The game build pipeline on the stand-in image, after the build made the
# game program from it: the verify report, the recorded digest, the refusal
# of a changed image, then native and interpreted runs with identical hash
# lines (identity_check.cmake).
#   -DTRANSLATION= -DGEN= -DGAME_DIR= -DREFUSED= and identity_check.cmake's variables

# Verify passed, every exact window matches and every coverage window
# reached all the stated starts without any outside them.
file(STRINGS ${TRANSLATION}/verify.txt report)
list(JOIN report "\n" report_text)
if(NOT report_text MATCHES "\nverify: passed$")
  message(FATAL_ERROR "verify did not pass:\n${report_text}")
endif()
set(exact 0)
set(coverage 0)
foreach(line IN LISTS report)
  if(line MATCHES "^bank .* exact ")
    math(EXPR exact "${exact} + 1")
    if(NOT line MATCHES "  match$")
      message(FATAL_ERROR "exact window differs: ${line}")
    endif()
  elseif(line MATCHES "^bank .* coverage ")
    math(EXPR coverage "${coverage} + 1")
    if(NOT line MATCHES "100\\.0%$")
      message(FATAL_ERROR "coverage window short of the stated starts or outside them: ${line}")
    endif()
  endif()
endforeach()
if(exact EQUAL 0 OR coverage EQUAL 0)
  message(FATAL_ERROR "report lists ${exact} exact and ${coverage} coverage windows:\n${report_text}")
endif()
string(REGEX MATCH "total starts +[0-9]+" starts "${report_text}")
string(REGEX MATCH "[0-9]+$" starts "${starts}")

# The digest the translation recorded is the image's.
file(SHA256 ${ROM} digest)
file(READ ${TRANSLATION}/rom.sha256 recorded)
if(NOT recorded MATCHES "^${digest}  ")
  message(FATAL_ERROR "rom.sha256 holds '${recorded}', the image's digest is ${digest}")
endif()

# One jump-table target changed: the fingerprint refuses the image and
# nothing is generated.
file(REMOVE_RECURSE ${WORK}/refused_gen)
execute_process(COMMAND ${GEN} --rom ${REFUSED} --out ${WORK}/refused_gen --toml ${GAME_DIR}/game.toml
    --fingerprint ${GAME_DIR}/expected/fingerprint.toml
  OUTPUT_VARIABLE gen_out ERROR_VARIABLE gen_err RESULT_VARIABLE gen_rc)
if(gen_rc EQUAL 0 OR NOT gen_err MATCHES "refused:\n  bank \\$1C \\$C000: JMP \\$[0-9A-F]+, expected JMP"
   OR EXISTS ${WORK}/refused_gen/native_index.cpp)
  message(FATAL_ERROR "the changed image was not refused (status ${gen_rc}):\n${gen_out}${gen_err}")
endif()

message(STATUS "stand-in: verify passed, ${exact} exact and ${coverage} coverage windows, ${starts} instruction starts; "
               "changed image refused")
include(${CMAKE_CURRENT_LIST_DIR}/../native/identity_check.cmake)
