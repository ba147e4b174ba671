# Fails when a file includes another folder's private header:
# - the cartridge's: the board authors' helpers (board_helpers.h,
#   cart_boards.h), the loader's stages (cart_load_internal.h) and the Disk
#   System's internals (fds_internal.h). The rest of the tree goes through
#   cart/hw_cart.h, cart/cart_record.h, cart/board_table.h and cart/fds.h.
#   Inside are runner/ziz/cart/, its white-box tests (tests/cart/) and the
#   loader's fuzzer, which drives the loader's stages one by one.
# - the APU's (apu_internal.h) and the PPU's (ppu_internal.h and the span
#   files' ppu_span_parts.h and ppu_span_pixels.h): the rest of
#   the machine goes through apu/apu.h and ppu/ppu.h. Inside are the chip's
#   own folder and the tests, which look at the internals of what they test.
#
# usage: cmake -DROOT=<tree> -P private_headers.cmake
cmake_policy(SET CMP0057 NEW)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

set(areas runner tests game frontend launcher tools native bench)

set(patterns "")
foreach(area IN LISTS areas)
  foreach(ext cpp cc h hpp inc)
    list(APPEND patterns "${ROOT}/${area}/*.${ext}")
  endforeach()
endforeach()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}" ${patterns})

# Every include line, as "<file>|<included path>", read once.
set(include_lines "")
foreach(file IN LISTS files)
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]*)[\">].*$" "\\1" path "${line}")
    list(APPEND include_lines "${file}|${path}")
  endforeach()
endforeach()

set(total 0)
# Reports the includes of `headers` (file names) from files outside every
# prefix of `inside`, under the name `owner`.
function(scan owner headers inside)
  set(found 0)
  foreach(entry IN LISTS include_lines)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 file)
    list(GET parts 1 path)
    get_filename_component(name "${path}" NAME)
    if(NOT name IN_LIST headers)
      continue()
    endif()
    set(exempt FALSE)
    foreach(prefix IN LISTS inside)
      string(FIND "${file}" "${prefix}" at)
      if(at EQUAL 0)
        set(exempt TRUE)
      endif()
    endforeach()
    if(NOT exempt)
      message("${file} includes ${path}")
      math(EXPR found "${found} + 1")
    endif()
  endforeach()
  if(found GREATER 0)
    message("${found} include(s) of ${owner} from outside it")
  endif()
  math(EXPR sum "${total} + ${found}")
  set(total ${sum} PARENT_SCOPE)
endfunction()

scan("the cartridge's private headers"
  "board_helpers.h;cart_boards.h;cart_load_internal.h;fds_internal.h"
  "runner/ziz/cart/;tests/cart/;tests/fuzz/fuzz_ines_loader.cpp")
scan("the APU's private header" "apu_internal.h" "runner/ziz/apu/;tests/")
scan("the PPU's private headers" "ppu_internal.h;ppu_span_parts.h;ppu_span_pixels.h" "runner/ziz/ppu/;tests/")

if(total GREATER 0)
  message(FATAL_ERROR "${total} include(s) of private headers from outside their folder")
endif()
list(LENGTH files scanned)
message("${scanned} files scanned, no private header included from outside its folder")
