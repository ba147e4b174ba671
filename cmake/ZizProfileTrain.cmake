# Records the profile of the profile-guided build (see ZizProfile.cmake):
# builds the instrumented generic runner, runs it headless on the training
# ROMs and writes a digest of what it recorded.
#
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DPROFILE_DIR=... -DBUILD_TYPE=...
#       -DC_COMPILER=... -DCXX_COMPILER=... [-DJOBS=n] [-DROMS_DIR=...]
#       -P ZizProfileTrain.cmake
#
# Training ROMs: the public test programs when ROMS_DIR holds them (a game
# with scrolling and sprites, a mapper-driven game, the AccuracyCoin suite);
# otherwise the MMC5 picture program the tests assemble from the checkout.
foreach(var SOURCE_DIR WORK_DIR PROFILE_DIR BUILD_TYPE C_COMPILER CXX_COMPILER)
  if(NOT ${var})
    message(FATAL_ERROR "ZizProfileTrain.cmake: ${var} is required")
  endif()
endforeach()

# One instrumented build per build type, configured again on every run, so
# that it is always compiled as the objects that will use its profile.
set(build "${WORK_DIR}/instrumented-${BUILD_TYPE}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${build}" -G Ninja
    "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DZIZ_PGO_GENERATE=${PROFILE_DIR}" -DZIZ_PGO=OFF -DZIZ_LTO=OFF -DZIZ_BENCHMARKS=OFF
    "-DZIZ_ROMS_DIR=${ROMS_DIR}"
  OUTPUT_QUIET
  COMMAND_ERROR_IS_FATAL ANY)
set(jobs)
if(JOBS)
  set(jobs -j ${JOBS})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}" ${jobs} --target ziz ziz_mmc5_program
  COMMAND_ERROR_IS_FATAL ANY)

# Counters add up over runs: start from none.
file(REMOVE_RECURSE "${PROFILE_DIR}")
set(ziz "${build}/runner/ziz/harness/ziz")
set(inputs "${SOURCE_DIR}/tests/native/inputs")
set(runs 0)
# train(<rom> [options...]): one headless run, skipped when the ROM is absent.
function(train rom)
  if(NOT EXISTS "${rom}")
    return()
  endif()
  string(JOIN " " options ${ARGN})
  message(STATUS "training run: ${rom} ${options}")
  execute_process(COMMAND "${ziz}" "${rom}" --headless ${ARGN}
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
  math(EXPR n "${runs} + 1")
  set(runs ${n} PARENT_SCOPE)
endfunction()

if(ROMS_DIR)
  train("${ROMS_DIR}/programs/high-hopes.nes" --frames 2400 --input "${inputs}/high-hopes.txt")
  train("${ROMS_DIR}/programs/smwstomp.nes" --frames 2400 --input "${inputs}/smwstomp.txt")
  # The whole suite: it ends by itself.
  train("${ROMS_DIR}/accuracycoin/AccuracyCoin.nes" --acccoin)
endif()
if(runs EQUAL 0)
  train("${build}/tests/mmc5-fixtures/mmc5_program.nes" --frames 600)
endif()
if(runs EQUAL 0)
  message(FATAL_ERROR "ZizProfileTrain.cmake: no training ROM found")
endif()

file(GLOB_RECURSE counts RELATIVE "${PROFILE_DIR}" "${PROFILE_DIR}/*.gcda")
list(SORT counts)
set(digest "")
foreach(file IN LISTS counts)
  file(SHA256 "${PROFILE_DIR}/${file}" sum)
  string(APPEND digest "${sum}  ${file}\n")
endforeach()
file(WRITE "${WORK_DIR}/profile.sha256.new" "${digest}")
file(COPY_FILE "${WORK_DIR}/profile.sha256.new" "${WORK_DIR}/profile.sha256" ONLY_IF_DIFFERENT)
file(REMOVE "${WORK_DIR}/profile.sha256.new")
file(TOUCH "${WORK_DIR}/trained")
