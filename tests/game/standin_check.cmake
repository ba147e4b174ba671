# The game build pipeline on the stand-in image, after the build made the
# game program from it: the verify report, the recorded digest, the refusal
# of a changed image, then native and interpreted runs with identical hash
# lines (identity_check.cmake), with the game layer's plug-ins firing; then
# the same with a level select on the command line.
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

# Both runs called the rule plug-ins equally often. The native run stops
# only at the declared sites, so none of its arrivals fails the content
# check; the interpreter also arrives at the sites' addresses while other
# banks are mapped, where the check refuses them.
function(check_hooks work)
  foreach(side native interp)
    file(READ ${work}/${side}.out out)
    if(NOT out MATCHES "mod hooks: 41 sites, ([0-9]+) callbacks run, 0 handled, ([0-9]+) content mismatches"
       OR CMAKE_MATCH_1 EQUAL 0)
      message(FATAL_ERROR "${side} run: no plug-in fired:\n${out}")
    endif()
    set(${side}_calls ${CMAKE_MATCH_1})
    set(${side}_mismatches ${CMAKE_MATCH_2})
  endforeach()
  if(NOT native_calls EQUAL interp_calls OR NOT native_mismatches EQUAL 0)
    message(FATAL_ERROR "plug-in calls: native ${native_calls} with ${native_mismatches} content mismatches, "
                        "interpreted ${interp_calls}")
  endif()
  message(STATUS "stand-in: ${native_calls} plug-in calls in both runs, no content mismatch natively")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/../native/identity_check.cmake)
check_hooks(${WORK})

# --start-level 3:5: the world-init plug-in applies Cake Land's fifth level
# (world index 2, level index 4, $0101 = $3B) in both runs.
set(WORK ${WORK}/start_level)
set(FRAMES 120)
list(APPEND ARGS --start-level 3:5)
include(${CMAKE_CURRENT_LIST_DIR}/../native/identity_check.cmake)
check_hooks(${WORK})
foreach(side native interp)
  file(READ ${WORK}/${side}.out out)
  if(NOT out MATCHES "level-select: hook \\$82BB world=2 level=5\n")
    message(FATAL_ERROR "${side} run printed no level-select line:\n${out}")
  endif()
  file(STRINGS ${WORK}/${side}.mem page1 REGEX "^ram 0100: ")
  if(NOT page1 MATCHES "^ram 0100: .. 3B .. .. .. .. .. .. .. .. 02 04 04 ")
    message(FATAL_ERROR "${side} run: RAM $0100 after the level select reads ${page1}")
  endif()
endforeach()
message(STATUS "stand-in: --start-level 3:5 applied in both runs")
