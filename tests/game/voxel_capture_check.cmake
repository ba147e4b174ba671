# --voxel-capture on the game program, in a working folder of its own: a
# run that stops one frame short of the capture frame writes nothing; a run
# that reaches it writes the picture at the given path and the four files
# beside it (the atlas 128 x 512, the sprites 128 x 128, 32 scroll lines and
# 27 nametable rows, 64 OAM lines); a capture frame of 0 is refused with
# status 2.
#   -DPROGRAM= -DROM= -DWORK=

set(names view.png voxel-atlas.png voxel-sprites.png voxel-tiles.txt voxel-oam.txt)
set(frame 12)

function(capture_run frames)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  execute_process(COMMAND ${PROGRAM} ${ROM} --frames ${frames} --voxel-capture view.png --voxel-capture-frame ${frame}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "--frames ${frames} ended with status ${rc}:\n${out}${err}")
  endif()
endfunction()

# Width and height of a PNG, from its header.
function(png_size path out)
  file(READ ${path} hex OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING ${hex} 0 8 w)
  string(SUBSTRING ${hex} 8 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  set(${out} "${w}x${h}" PARENT_SCOPE)
endfunction()

math(EXPR before "${frame} - 1")
capture_run(${before})
foreach(name IN LISTS names)
  if(EXISTS ${WORK}/${name})
    message(FATAL_ERROR "${name} written before the capture frame")
  endif()
endforeach()

capture_run(${frame})
foreach(name IN LISTS names)
  if(NOT EXISTS ${WORK}/${name})
    message(FATAL_ERROR "${name} not written at the capture frame")
  endif()
endforeach()
png_size(${WORK}/view.png view)
png_size(${WORK}/voxel-atlas.png atlas)
png_size(${WORK}/voxel-sprites.png sprites)
if(NOT view STREQUAL "256x240" OR NOT atlas STREQUAL "128x512" OR NOT sprites STREQUAL "128x128")
  message(FATAL_ERROR "picture sizes: view ${view}, atlas ${atlas}, sprites ${sprites}")
endif()

set(byte "[0-9A-F][0-9A-F]")
file(STRINGS ${WORK}/voxel-tiles.txt tiles)
list(LENGTH tiles count)
list(GET tiles 0 first)
list(GET tiles 32 row)
string(LENGTH "${row}" row_length)  # "y=024:" and 32 entries of 3 characters
if(NOT count EQUAL 59 OR NOT first MATCHES "^scroll 0: [0-9]+ [0-9]+$"
   OR NOT row MATCHES "^y=024:( ${byte})+$" OR NOT row_length EQUAL 102)
  message(FATAL_ERROR "voxel-tiles.txt: ${count} lines, first '${first}', line 33 '${row}'")
endif()
file(STRINGS ${WORK}/voxel-oam.txt oam)
list(LENGTH oam count)
list(GET oam 63 last)
if(NOT count EQUAL 64 OR NOT last MATCHES "^63: x=[0-9]+ y=[0-9]+ tile=${byte} attr=${byte}$")
  message(FATAL_ERROR "voxel-oam.txt: ${count} lines, last '${last}'")
endif()

execute_process(COMMAND ${PROGRAM} ${ROM} --frames 3 --voxel-capture-frame 0
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "--voxel-capture-frame: invalid value 0\n")
  message(FATAL_ERROR "--voxel-capture-frame 0 ended with status ${rc}:\n${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "voxel capture: five files at frame ${frame}, none before; frame 0 refused")
