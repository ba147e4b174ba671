# Warnings and strict floating point for every target of the project.
# Palette and audio values must come out bit-identical on every machine:
# no fast-math and no contraction of multiply-add into FMA.
add_library(ziz_options INTERFACE)
target_compile_options(ziz_options INTERFACE
  -Wall -Wextra -Wshadow -Wno-unused-parameter
  -ffp-contract=off -fno-fast-math)

if(ZIZ_SANITIZE)
  # A target with the property ZIZ_ASAN_ONLY (translated units, see
  # ZizNative.cmake) is compiled with AddressSanitizer alone.
  target_compile_options(ziz_options INTERFACE
    $<IF:$<BOOL:$<TARGET_PROPERTY:ZIZ_ASAN_ONLY>>,-fsanitize=address,-fsanitize=address$<COMMA>undefined>
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(ziz_options INTERFACE -fsanitize=address,undefined)
  # The tests spend their time in the console model and the runtime: at -O1
  # they run about twice as fast under the sanitizers as unoptimised, and
  # every check stays. Test code (ziz_test_code) stays at -O0, which
  # compiles quickest.
  target_compile_options(ziz_options INTERFACE $<$<NOT:$<BOOL:$<TARGET_PROPERTY:ZIZ_PLAIN_LINK>>>:-O1>)
  # Line tables only: sanitizer reports keep their functions, files and
  # lines, and each compile takes about a third less time than with -g.
  target_compile_options(ziz_options INTERFACE -g1)
endif()

# The instrumented build of a profile-guided build only records counts: its
# debug information would never be read. -g does not change the code, so the
# profile still matches the objects that use it.
if(ZIZ_PGO_GENERATE)
  target_compile_options(ziz_options INTERFACE -g0)
endif()

find_program(ZIZ_CCACHE ccache)
if(ZIZ_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${ZIZ_CCACHE}" CACHE STRING "")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${ZIZ_CCACHE}" CACHE STRING "")
endif()

# Link-time optimisation for the optimised builds: the bus, PPU, APU and
# board hooks call each other once per master tick across files. The
# libraries' objects stay fat, so programs linked without -flto still work:
# a target with the property ZIZ_PLAIN_LINK (the unit test programs, see
# ziz_test_code below) links their plain code, which saves the link-time
# compile of every test program, and its own sources carry no LTO code. The
# programs users run keep it, and so do the native runners and the
# benchmarks in a build for measuring (ZIZ_BENCH_BUILD).
option(ZIZ_LTO "Link-time optimisation in Release and RelWithDebInfo builds" ON)
set(ZIZ_OPTIMISED_BUILD OFF)
if(NOT ZIZ_SANITIZE AND NOT ZIZ_FUZZ AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  set(ZIZ_OPTIMISED_BUILD ON)
endif()
if(ZIZ_LTO AND ZIZ_OPTIMISED_BUILD)
  target_compile_options(ziz_options INTERFACE
    $<$<NOT:$<BOOL:$<TARGET_PROPERTY:ZIZ_PLAIN_LINK>>>:-flto=auto$<SEMICOLON>-ffat-lto-objects>)
  target_link_options(ziz_options INTERFACE $<IF:$<BOOL:$<TARGET_PROPERTY:ZIZ_PLAIN_LINK>>,-fno-lto,-flto=auto>)
endif()

# A build for measuring: the benchmarks and the native runners of the test
# ROMs (which scripts/bench.sh times) are built as the programs users run
# are, with full optimisation and link-time optimisation. Off (the default,
# and what scripts/test.sh builds), they are built for quick compiles: their
# tests check what the code does, not how fast it is.
option(ZIZ_BENCH_BUILD "Build the benchmarks and the test ROMs' native runners for measuring" OFF)

# ziz_test_code(<target>...): code that only tests run. Linked without LTO;
# in an optimised build its own sources are compiled at -O1, which takes a
# third of -O2's compile time on the large test files and the translated
# units, and under the sanitizers at -O0. Its debug information is line
# tables only (-g1: backtraces and sanitizer reports keep their files and
# lines), a quarter less compile time on the test files. The libraries it
# links (the console model, the runtime) keep the build's own optimisation
# and debug information, so the tests still run the code users get.
function(ziz_test_code)
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES ZIZ_PLAIN_LINK ON)
    if(ZIZ_OPTIMISED_BUILD)
      target_compile_options(${target} PRIVATE -O1)
    endif()
    if(CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
      target_compile_options(${target} PRIVATE -g1)
    endif()
  endforeach()
endfunction()

# ziz_measured_code(<target>...): benchmarks and the programs they time.
# In a build for measuring they are built as users' programs are; otherwise
# as test code.
function(ziz_measured_code)
  if(NOT ZIZ_BENCH_BUILD)
    ziz_test_code(${ARGN})
  endif()
endfunction()

# ziz_translated_test_code(<target>...): translated units that only tests
# run. As test code, but unoptimised in an optimised build too: their large
# functions take about half again as long to compile at -O1, and the tests
# that run them spend their time in the console model, which keeps the
# build's optimisation.
function(ziz_translated_test_code)
  ziz_test_code(${ARGN})
  if(ZIZ_OPTIMISED_BUILD)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -O0)
    endforeach()
  endif()
endfunction()

# ziz_measured_translation(<target>...): the translated units of a program
# the benchmarks time: built as users' programs are in a build for
# measuring, otherwise as translated test code.
function(ziz_measured_translation)
  if(NOT ZIZ_BENCH_BUILD)
    ziz_translated_test_code(${ARGN})
  endif()
endfunction()

