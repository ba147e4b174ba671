# Warnings and strict floating point for every target of the project.
# Palette and audio values must come out bit-identical on every machine:
# no fast-math and no contraction of multiply-add into FMA.
add_library(ziz_options INTERFACE)
target_compile_options(ziz_options INTERFACE
  -Wall -Wextra -Wshadow -Wno-unused-parameter
  -ffp-contract=off -fno-fast-math)

if(ZIZ_SANITIZE)
  target_compile_options(ziz_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(ziz_options INTERFACE -fsanitize=address,undefined)
endif()

find_program(ZIZ_CCACHE ccache)
if(ZIZ_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${ZIZ_CCACHE}" CACHE STRING "")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${ZIZ_CCACHE}" CACHE STRING "")
endif()

# Link-time optimisation for the optimised builds: the bus, PPU, APU and
# board hooks call each other once per master tick across files. Objects
# stay fat, so programs linked without -flto still work: a target with the
# property ZIZ_PLAIN_LINK (the unit test programs) links their plain code,
# which saves the link-time compile of every test program. The programs
# users run, the native runners and the benchmarks keep it.
option(ZIZ_LTO "Link-time optimisation in Release and RelWithDebInfo builds" ON)
if(ZIZ_LTO AND NOT ZIZ_SANITIZE AND NOT ZIZ_FUZZ AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  target_compile_options(ziz_options INTERFACE -flto=auto -ffat-lto-objects)
  target_link_options(ziz_options INTERFACE $<IF:$<BOOL:$<TARGET_PROPERTY:ZIZ_PLAIN_LINK>>,-fno-lto,-flto=auto>)
endif()
