# The game program. Configure with the user's ROM image of the game
# (-DZIZ_ROM=path/to/game.nes) to build zovozaviv from the code translated
# out of it; without it only the generic runner ziz is built.
#
# The translation: the image is checked against native/expected/fingerprint.toml
# and refused when it differs; the roots of native/seeds/roots.txt and the run
# starts of native/seeds/runs.txt fix the windows they name; the named entries
# of native/seeds/entries.txt and the miss log of a scripted interpreted run
# (native/seeds/play.txt: title screen, START presses, some play) seed the
# rest; the verify step compares the result with native/expected/coverage.toml
# and prints its report into the build log and <build>/ziz_game_index_gen/verify.txt.
set(ZIZ_ROM "" CACHE FILEPATH "The user's ROM image of the game; when set, zovozaviv is built from it")
set(ZIZ_GAME_SEED_FRAMES 7200 CACHE STRING "Frames of the scripted interpreted run that seeds the game's translation")

set(ZIZ_GAME_DIR "${PROJECT_SOURCE_DIR}/native")

# ziz_game_program(<executable> INDEX <library> ROM <image> EXPECTED <coverage> [SEED_FRAMES <n>])
#
# Builds a game program from an image with the game's declarations, seeds,
# fingerprint and scripted seeding run, verified against the coverage given.
# zovozaviv is this program made from the user's ROM; the build pipeline
# test makes one from a stand-in image (the image may be a build output of
# the calling directory).
function(ziz_game_program exe)
  cmake_parse_arguments(ARG "" "INDEX;ROM;EXPECTED;SEED_FRAMES" "" ${ARGN})
  if(NOT ARG_INDEX OR NOT ARG_ROM OR NOT ARG_EXPECTED)
    message(FATAL_ERROR "ziz_game_program(${exe}): INDEX, ROM and EXPECTED are required")
  endif()
  if(NOT ARG_SEED_FRAMES)
    set(ARG_SEED_FRAMES ${ZIZ_GAME_SEED_FRAMES})
  endif()
  # The game's PRG ROM is 128 KB, 32 banks; the fingerprint refuses any
  # other image.
  ziz_native_program(${ARG_INDEX} ROM "${ARG_ROM}" BANKS 32
    TOML "${ZIZ_GAME_DIR}/game.toml" PROGRAM_NAME game
    EXACT_SEEDS "${ZIZ_GAME_DIR}/seeds/roots.txt"
    RUN_SEEDS "${ZIZ_GAME_DIR}/seeds/runs.txt"
    SEEDS "${ZIZ_GAME_DIR}/seeds/entries.txt"
    FINGERPRINT "${ZIZ_GAME_DIR}/expected/fingerprint.toml"
    EXPECTED "${ARG_EXPECTED}"
    SEED_RUN SEED_RUN_FRAMES ${ARG_SEED_FRAMES}
    SEED_RUN_ARGS --input "${ZIZ_GAME_DIR}/seeds/play.txt")
  # The game layer provides the host extras and the display calls.
  add_executable(${exe} ${PROJECT_SOURCE_DIR}/runner/ziz/harness/main.cpp)
  target_link_libraries(${exe} PRIVATE ziz_harness ziz_frontend ziz_runtime ${ARG_INDEX} ziz_game)
  ziz_assets_beside(${exe})
endfunction()

if(ZIZ_ROM)
  if(NOT EXISTS "${ZIZ_ROM}")
    message(FATAL_ERROR "ZIZ_ROM: ${ZIZ_ROM} does not exist")
  endif()
  ziz_game_program(zovozaviv INDEX ziz_game_index ROM "${ZIZ_ROM}"
    EXPECTED "${ZIZ_GAME_DIR}/expected/coverage.toml")
endif()
