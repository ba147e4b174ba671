# Native programs: translate a cartridge's 6502 code with ziz_gen and compile
# the units into an index library (and, optionally, a runner).
#
# ziz_native_program(<name>
#     ROM <image>                    cartridge image to translate
#     [TOML <file>]                  declarations: [program], [[mod_function_hook]]
#     [SEEDS <file>...]              miss logs ("4k:BANK:ADDR COUNT" lines)
#     [EXACT_SEEDS <file>...]        roots of closed windows (same lines)
#     [RUN_SEEDS <file>...]          run starts of closed windows, decoded straight on
#     [FINGERPRINT <file>]           refuse an image that differs from this
#     [EXPECTED <file>]              verify the translation against this coverage
#     [SEED_RUN]                     also seed from an interpreted run:
#     [SEED_RUN_FRAMES <n>]            of n frames (default: the runner's own end)
#     [SEED_RUN_ARGS <arg>...]         with these runner options (--input FILE, --acccoin)
#     [PROGRAM_NAME <text>]          descriptor name (default: the image's stem)
#     [BANKS <n>]                    4 KB PRG banks of the image (default: read
#                                      from its header; required when the image
#                                      is a build output)
#     [EXECUTABLE <target>])         build a runner linking the index
#
# The library <name> holds the generated index and one unit per 4 KB PRG bank
# of the image, written to <binary dir>/<name>_gen. Generated code stays in
# the build tree. Seed files named only inside the TOML are read but not
# tracked as dependencies: list them under SEEDS too.

# The number of 4 KB PRG banks an iNES image holds, from its header.
function(ziz_ines_prg_banks rom out_var)
  file(READ "${rom}" header LIMIT 16 HEX)
  string(LENGTH "${header}" len)
  if(NOT header MATCHES "^4e45531a" OR len LESS 32)
    message(FATAL_ERROR "${rom} is not an iNES image")
  endif()
  foreach(i 4 7 9)
    math(EXPR at "${i} * 2")
    string(SUBSTRING "${header}" ${at} 2 byte)
    math(EXPR b${i} "0x${byte}")
  endforeach()
  math(EXPR mark "${b7} & 12")
  math(EXPR msb "${b9} & 15")
  if(mark EQUAL 8 AND msb EQUAL 15)
    # Exponent-multiplier form: (2 * MM + 1) << EEEEEE bytes.
    math(EXPR size "(2 * (${b4} & 3) + 1) << (${b4} >> 2)")
    math(EXPR banks "${size} / 4096")
  elseif(mark EQUAL 8)
    math(EXPR banks "(${b4} | (${msb} << 8)) * 4")
  else()
    math(EXPR banks "${b4} * 4")
  endif()
  set(${out_var} ${banks} PARENT_SCOPE)
endfunction()

function(ziz_native_program name)
  cmake_parse_arguments(ARG "SEED_RUN"
    "ROM;TOML;SEED_RUN_FRAMES;PROGRAM_NAME;EXECUTABLE;FINGERPRINT;EXPECTED;BANKS"
    "SEEDS;SEED_RUN_ARGS;EXACT_SEEDS;RUN_SEEDS" ${ARGN})
  if(NOT ARG_ROM)
    message(FATAL_ERROR "ziz_native_program(${name}): ROM is required")
  endif()
  if(NOT ARG_BANKS)
    if(NOT EXISTS "${ARG_ROM}")
      message(FATAL_ERROR "ziz_native_program(${name}): ${ARG_ROM} does not exist yet; give BANKS")
    endif()
    ziz_ines_prg_banks("${ARG_ROM}" ARG_BANKS)
    # Another image in its place may hold another number of banks.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ARG_ROM}")
  endif()
  if(ARG_BANKS LESS 1)
    message(FATAL_ERROR "ziz_native_program(${name}): ${ARG_ROM} has no 4 KB PRG bank")
  endif()
  if(ARG_EXPECTED AND NOT ARG_TOML)
    # The verify step reads the declared hook sites from the TOML.
    message(FATAL_ERROR "ziz_native_program(${name}): EXPECTED needs TOML")
  endif()
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}_gen")
  set(gen_args --rom "${ARG_ROM}" --out "${out_dir}" --banks ${ARG_BANKS})
  set(deps ziz_gen "${ARG_ROM}")
  if(ARG_TOML)
    list(APPEND gen_args --toml "${ARG_TOML}")
    list(APPEND deps "${ARG_TOML}")
  endif()
  if(ARG_PROGRAM_NAME)
    list(APPEND gen_args --name "${ARG_PROGRAM_NAME}")
  endif()
  foreach(seed IN LISTS ARG_SEEDS)
    list(APPEND gen_args --seeds "${seed}")
    list(APPEND deps "${seed}")
  endforeach()
  foreach(seed IN LISTS ARG_EXACT_SEEDS)
    list(APPEND gen_args --exact-seeds "${seed}")
    list(APPEND deps "${seed}")
  endforeach()
  foreach(seed IN LISTS ARG_RUN_SEEDS)
    list(APPEND gen_args --run-seeds "${seed}")
    list(APPEND deps "${seed}")
  endforeach()
  if(ARG_FINGERPRINT)
    list(APPEND gen_args --fingerprint "${ARG_FINGERPRINT}")
    list(APPEND deps "${ARG_FINGERPRINT}")
  endif()

  if(ARG_SEED_RUN)
    # The seeding loop inside the build: an interpreted run writes a fresh
    # miss log, which seeds the translation.
    set(miss_log "${CMAKE_CURRENT_BINARY_DIR}/${name}.misslog")
    set(run_args "${ARG_ROM}" --headless --interp-only --miss-log "${miss_log}" ${ARG_SEED_RUN_ARGS})
    if(ARG_SEED_RUN_FRAMES)
      list(APPEND run_args --frames ${ARG_SEED_RUN_FRAMES})
    endif()
    set(run_deps ziz "${ARG_ROM}")
    foreach(arg IN LISTS ARG_SEED_RUN_ARGS)
      if(IS_ABSOLUTE "${arg}" AND EXISTS "${arg}")
        list(APPEND run_deps "${arg}")
      endif()
    endforeach()
    add_custom_command(OUTPUT "${miss_log}"
      COMMAND ${CMAKE_COMMAND} -E rm -f "${miss_log}"
      COMMAND ${CMAKE_COMMAND} -DRUNNER=$<TARGET_FILE:ziz> "-DARGS=${run_args}" -DOUT=${miss_log}.out
        -P ${PROJECT_SOURCE_DIR}/cmake/ZizSeedRun.cmake
      DEPENDS ${run_deps} ${PROJECT_SOURCE_DIR}/cmake/ZizSeedRun.cmake
      COMMENT "Interpreted seeding run of ${name}"
      VERBATIM)
    list(APPEND gen_args --seeds "${miss_log}")
    list(APPEND deps "${miss_log}")
  endif()

  set(outputs "${out_dir}/native_index.cpp" "${out_dir}/manifest.toml" "${out_dir}/rom.sha256")
  math(EXPR last "${ARG_BANKS} - 1")
  foreach(i RANGE 0 ${last})
    math(EXPR hex "${i}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hex}" 2 -1 hex)
    string(TOUPPER "${hex}" hex)
    string(LENGTH "${hex}" len)
    if(len LESS 2)
      set(hex "0${hex}")
    endif()
    list(APPEND outputs "${out_dir}/native_bank_${hex}.cpp")
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND $<TARGET_FILE:ziz_gen> ${gen_args}
    DEPENDS ${deps}
    COMMENT "Translating ${name}"
    VERBATIM)

  if(ARG_EXPECTED)
    # The verify step: the build stops when the translation differs from
    # the stated coverage where that coverage is exact.
    add_custom_command(OUTPUT "${out_dir}/verify.txt"
      COMMAND $<TARGET_FILE:ziz_verify> --expected "${ARG_EXPECTED}" --toml "${ARG_TOML}"
        --manifest "${out_dir}/manifest.toml" --report "${out_dir}/verify.txt"
      DEPENDS ziz_verify "${ARG_EXPECTED}" "${out_dir}/manifest.toml" ${ARG_TOML}
      COMMENT "Verifying the translation of ${name}"
      VERBATIM)
    add_custom_target(${name}_verify DEPENDS "${out_dir}/verify.txt")
  endif()

  list(FILTER outputs INCLUDE REGEX "\\.cpp$")
  add_library(${name} STATIC ${outputs})
  if(ZIZ_SANITIZE)
    # AddressSanitizer only: UndefinedBehaviorSanitizer would double the
    # compile time of these units and has little to look at in them (byte
    # and word arithmetic on unsigned values, calls into the bus, which is
    # checked); the same instructions run interpreted, fully checked, in the
    # tests that compare the two.
    set_target_properties(${name} PROPERTIES ZIZ_ASAN_ONLY ON)
  endif()
  if(ARG_EXPECTED)
    add_dependencies(${name} ${name}_verify)
  endif()
  target_link_libraries(${name} PUBLIC ziz_options ziz_nes)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/runner/ziz)

  if(ARG_EXECUTABLE)
    add_executable(${ARG_EXECUTABLE} ${PROJECT_SOURCE_DIR}/runner/ziz/harness/main.cpp)
    target_link_libraries(${ARG_EXECUTABLE} PRIVATE ziz_harness ziz_frontend ziz_runtime ${name} ziz_host_default)
  endif()
endfunction()
