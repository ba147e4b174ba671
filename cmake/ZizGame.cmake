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
set(ZIZ_GAME_TRANSLATION
  TOML "${ZIZ_GAME_DIR}/game.toml" PROGRAM_NAME game
  EXACT_SEEDS "${ZIZ_GAME_DIR}/seeds/roots.txt"
  RUN_SEEDS "${ZIZ_GAME_DIR}/seeds/runs.txt"
  SEEDS "${ZIZ_GAME_DIR}/seeds/entries.txt"
  FINGERPRINT "${ZIZ_GAME_DIR}/expected/fingerprint.toml")

if(ZIZ_ROM)
  if(NOT EXISTS "${ZIZ_ROM}")
    message(FATAL_ERROR "ZIZ_ROM: ${ZIZ_ROM} does not exist")
  endif()
  ziz_native_program(ziz_game_index ROM "${ZIZ_ROM}" ${ZIZ_GAME_TRANSLATION}
    EXPECTED "${ZIZ_GAME_DIR}/expected/coverage.toml"
    SEED_RUN SEED_RUN_FRAMES ${ZIZ_GAME_SEED_FRAMES}
    SEED_RUN_ARGS --input "${ZIZ_GAME_DIR}/seeds/play.txt")
  # The game layer is not built yet: the default host extras stand in.
  add_executable(zovozaviv ${PROJECT_SOURCE_DIR}/runner/ziz/harness/main.cpp)
  target_link_libraries(zovozaviv PRIVATE ziz_harness ziz_runtime ziz_game_index ziz_host_default)
endif()
