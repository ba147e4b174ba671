# Profile-guided optimisation of the console model and the runtime (GCC).
#
# With ZIZ_PGO on, an optimised build first makes an instrumented copy of the
# generic runner in <build>/pgo/instrumented-<build type>, runs it headless
# on training ROMs (cmake/ZizProfileTrain.cmake) and then compiles the
# libraries named by ziz_profile_guided() with the profile it recorded.
# Everything else (the translated units, the frontend, the tests) is compiled
# as before; functions the training never ran are optimised as without a
# profile, and a function whose code no longer matches the profile is
# compiled without it (a warning, not an error).
#
# The training runs again whenever a source of the runner changes. The
# objects depend on a digest of the profile, so they are rebuilt exactly when
# the profile changes; ccache declines every compile that names a profile
# prefix path, so none of them is ever served from the cache.
option(ZIZ_PGO "Profile-guided optimisation of the console model (GCC, Release and RelWithDebInfo)" OFF)
set(ZIZ_PGO_JOBS "" CACHE STRING "Parallel jobs of the instrumented build (empty: the build tool's default)")
# Set only in the instrumented build: the folder its runs write the profile to.
set(ZIZ_PGO_GENERATE "" CACHE PATH "Instrumented build: folder of the profile the runs write")
mark_as_advanced(ZIZ_PGO_GENERATE ZIZ_PGO_JOBS)

set(ZIZ_PGO_ACTIVE OFF)
if(ZIZ_PGO AND NOT ZIZ_PGO_GENERATE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(WARNING "ZIZ_PGO needs GCC; building without a profile")
  elseif(ZIZ_SANITIZE OR ZIZ_FUZZ OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    message(STATUS "ZIZ_PGO applies to optimised builds only; building without a profile")
  else()
    set(ZIZ_PGO_ACTIVE ON)
  endif()
endif()

set(ZIZ_PGO_WORK "${CMAKE_BINARY_DIR}/pgo")
set(ZIZ_PGO_PROFILE "${ZIZ_PGO_WORK}/profile")
set(ZIZ_PGO_DIGEST "${ZIZ_PGO_WORK}/profile.sha256")

if(ZIZ_PGO_ACTIVE)
  # Any change to what the runner is made of may move the hot paths.
  file(GLOB_RECURSE ziz_pgo_inputs CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/runner/*.cpp" "${PROJECT_SOURCE_DIR}/runner/*.h"
    "${PROJECT_SOURCE_DIR}/frontend/*.cpp" "${PROJECT_SOURCE_DIR}/frontend/*.h"
    "${PROJECT_SOURCE_DIR}/runner/*CMakeLists.txt")
  list(APPEND ziz_pgo_inputs "${PROJECT_SOURCE_DIR}/cmake/ZizProfileTrain.cmake"
    "${PROJECT_SOURCE_DIR}/cmake/ZizCompileOptions.cmake" "${PROJECT_SOURCE_DIR}/cmake/ZizProfile.cmake")
  # "trained" is written on every run, the digest only when the profile
  # differs from the last one: the objects follow the digest.
  add_custom_command(OUTPUT "${ZIZ_PGO_WORK}/trained" "${ZIZ_PGO_DIGEST}"
    COMMAND ${CMAKE_COMMAND}
      "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DWORK_DIR=${ZIZ_PGO_WORK}" "-DPROFILE_DIR=${ZIZ_PGO_PROFILE}"
      "-DBUILD_TYPE=${CMAKE_BUILD_TYPE}" "-DC_COMPILER=${CMAKE_C_COMPILER}" "-DCXX_COMPILER=${CMAKE_CXX_COMPILER}"
      "-DJOBS=${ZIZ_PGO_JOBS}" "-DROMS_DIR=${ZIZ_ROMS_DIR}"
      -P "${PROJECT_SOURCE_DIR}/cmake/ZizProfileTrain.cmake"
    DEPENDS ${ziz_pgo_inputs}
    USES_TERMINAL
    COMMENT "Recording the profile: instrumented runner, training runs"
    VERBATIM)
  add_custom_target(ziz_profile DEPENDS "${ZIZ_PGO_DIGEST}")
endif()

# ziz_profile_guided(<target>...): compile these libraries with the recorded
# profile (or, in the instrumented build, with the counters that record it).
# Call it in the folder that defines them.
function(ziz_profile_guided)
  foreach(target IN LISTS ARGN)
    if(ZIZ_PGO_GENERATE)
      target_compile_options(${target} PRIVATE
        "-fprofile-generate=${ZIZ_PGO_GENERATE}" "-fprofile-prefix-path=${CMAKE_BINARY_DIR}")
      target_link_options(${target} INTERFACE -fprofile-generate)
    elseif(ZIZ_PGO_ACTIVE)
      # Both builds name an object by its path below their own build folder.
      target_compile_options(${target} PRIVATE
        "-fprofile-use=${ZIZ_PGO_PROFILE}" "-fprofile-prefix-path=${CMAKE_BINARY_DIR}"
        -fprofile-partial-training -Wno-missing-profile -Wno-error=coverage-mismatch)
      get_target_property(sources ${target} SOURCES)
      set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS "${ZIZ_PGO_DIGEST}")
      add_dependencies(${target} ziz_profile)
    endif()
  endforeach()
endfunction()
