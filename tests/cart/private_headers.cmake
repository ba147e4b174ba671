# Fails when a file outside the cartridge includes one of its private
# headers: the board authors' helpers (board_helpers.h, cart_boards.h), the
# loader's stages (cart_load_internal.h) or the Disk System's internals
# (fds_internal.h). The rest of the tree goes through cart/hw_cart.h,
# cart/cart_record.h, cart/board_table.h and cart/fds.h.
#
# usage: cmake -DROOT=<tree> -P private_headers.cmake
#
# Inside the cartridge are runner/ziz/cart/ itself, its white-box tests
# (tests/cart/) and the loader's fuzzer, which drives the loader's stages
# one by one.
cmake_policy(SET CMP0057 NEW)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

set(private_headers board_helpers.h cart_boards.h cart_load_internal.h fds_internal.h)
set(inside runner/ziz/cart/ tests/cart/ tests/fuzz/fuzz_ines_loader.cpp)
set(areas runner tests game frontend launcher tools native bench)

set(patterns "")
foreach(area IN LISTS areas)
  foreach(ext cpp cc h hpp inc)
    list(APPEND patterns "${ROOT}/${area}/*.${ext}")
  endforeach()
endforeach()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}" ${patterns})

set(found 0)
foreach(file IN LISTS files)
  set(exempt FALSE)
  foreach(prefix IN LISTS inside)
    string(FIND "${file}" "${prefix}" at)
    if(at EQUAL 0)
      set(exempt TRUE)
    endif()
  endforeach()
  if(exempt)
    continue()
  endif()
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]*)[\">].*$" "\\1" path "${line}")
    get_filename_component(name "${path}" NAME)
    if(name IN_LIST private_headers)
      message("${file} includes ${path}")
      math(EXPR found "${found} + 1")
    endif()
  endforeach()
endforeach()

if(found GREATER 0)
  message(FATAL_ERROR "${found} include(s) of the cartridge's private headers from outside it")
endif()
list(LENGTH files scanned)
message("${scanned} files scanned, no private cartridge header included from outside")
