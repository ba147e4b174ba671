# Whole-program identity: for each test ROM, an interpreted seeding run
# writes a miss log, ziz_gen translates the ROM from it, and CTest checks
# that the native runner and the interpreter produce byte-identical
# --hash-out files over the same frames, and reports the native share.

if(ZIZ_SANITIZE)
  set(ZIZ_IDENTITY_FRAMES 300 CACHE STRING "Frames of each whole-program identity run")
else()
  set(ZIZ_IDENTITY_FRAMES 3600 CACHE STRING "Frames of each whole-program identity run")
endif()
set(ZIZ_IDENTITY_MIN_SHARE 95 CACHE STRING "Least native share (percent) of ROM instruction cycles")

# ziz_identity_rom(<short name> <image relative to the ROM folder> <least native share> [run options...])
function(ziz_identity_rom short rel min_share)
  set(rom "${ZIZ_ROMS_DIR}/${rel}")
  set(test "native_identity_${short}")
  if(NOT EXISTS "${rom}")
    add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} -E echo "skipping: ${rom} not found (public test ROMs missing)")
    set_tests_properties(${test} PROPERTIES SKIP_REGULAR_EXPRESSION "skipping:")
    return()
  endif()
  set(run_args ${ARGN})
  # The driver's seeding run goes to the end of the suite (a sanitizer
  # build keeps it to the identity frames).
  list(FIND run_args "--acccoin" acc)
  if(acc GREATER -1 AND NOT ZIZ_SANITIZE)
    set(seed_frames "")
  else()
    set(seed_frames SEED_RUN_FRAMES ${ZIZ_IDENTITY_FRAMES})
  endif()
  ziz_native_program(ziz_identity_${short}_index
    ROM "${rom}" SEED_RUN ${seed_frames} SEED_RUN_ARGS ${run_args}
    EXECUTABLE ziz_native_${short})
  # scripts/bench.sh times these runners in a build for measuring.
  ziz_measured_translation(ziz_identity_${short}_index)
  ziz_measured_code(ziz_native_${short})
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND}
      -DNATIVE=$<TARGET_FILE:ziz_native_${short}> -DINTERP=$<TARGET_FILE:ziz> -DROM=${rom}
      -DFRAMES=${ZIZ_IDENTITY_FRAMES} "-DARGS=${run_args}" -DMIN_SHARE=${min_share}
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/identity_${short}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/identity_check.cmake)
  set_tests_properties(${test} PROPERTIES TIMEOUT 900)
  ziz_test_cost(15 ${test})
endfunction()

set(inputs "${CMAKE_CURRENT_SOURCE_DIR}/inputs")
set(share ${ZIZ_IDENTITY_MIN_SHARE})
ziz_identity_rom(accuracycoin accuracycoin/AccuracyCoin.nes ${share} --acccoin)
# all_instrs has 256 KB of PRG (64 banks), beyond the game's 32.
ziz_identity_rom(all_instrs cpu/instr_test-v5/all_instrs.nes ${share})
ziz_identity_rom(high_hopes programs/high-hopes.nes ${share} --input ${inputs}/high-hopes.txt)
ziz_identity_rom(smwstomp programs/smwstomp.nes ${share} --input ${inputs}/smwstomp.txt)
ziz_identity_rom(nes15 programs/nes15-NTSC.nes ${share})

# AccuracyCoin driven to the end of its suite at each CPU/PPU alignment:
# every test passes, and native and interpreted give the same result report.
if(TARGET ziz_native_accuracycoin AND NOT ZIZ_SANITIZE)
  foreach(align 0 1 2 3)
    set(test native_accuracycoin_report_align${align})
    add_test(NAME ${test}
      COMMAND ${CMAKE_COMMAND}
        -DNATIVE=$<TARGET_FILE:ziz_native_accuracycoin> -DINTERP=$<TARGET_FILE:ziz>
        -DROM=${ZIZ_ROMS_DIR}/accuracycoin/AccuracyCoin.nes -DFRAMES=0 "-DARGS=--acccoin;--align;${align}"
        -DREPORT=1 -DALL_PASS=1
        -DMIN_SHARE=${ZIZ_IDENTITY_MIN_SHARE} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/identity_accuracycoin_align${align}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/identity_check.cmake)
    set_tests_properties(${test} PROPERTIES TIMEOUT 900)
    ziz_test_cost(7 ${test})
  endforeach()
endif()
