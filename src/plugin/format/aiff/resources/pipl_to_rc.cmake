# Turns the ".pipl" section copied out of the compiled pipl.cpp into the raw
# data of resource "PIPL" 16000, so that the Windows library carries the same
# bytes as the Linux one. A PE object pads sections to 4 bytes: only the
# first SIZE bytes are the property list, and what follows must be zero.
#
#   cmake -DIN=pipl.section -DOUT=pipl.rc -DSIZE=490 -P pipl_to_rc.cmake
#
# Resource raw data is a list of 16-bit words, each stored low byte first.
foreach(var IN ITEMS IN OUT SIZE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "pipl_to_rc: ${var} is not set")
  endif()
endforeach()

file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR byteCount "${hexLength} / 2")
if(byteCount LESS SIZE)
  message(FATAL_ERROR "pipl_to_rc: ${IN} holds ${byteCount} bytes, fewer than ${SIZE}")
endif()
math(EXPR odd "${SIZE} % 2")
if(odd)
  message(FATAL_ERROR "pipl_to_rc: ${SIZE} bytes do not make whole words")
endif()

math(EXPR dataHexLength "${SIZE} * 2")
string(SUBSTRING "${hex}" ${dataHexLength} -1 padding)
if(NOT padding MATCHES "^0*$")
  message(FATAL_ERROR "pipl_to_rc: ${IN} has data past its first ${SIZE} bytes")
endif()
string(SUBSTRING "${hex}" 0 ${dataHexLength} data)

# Twelve words to a line.
set(lines "")
set(line "")
math(EXPR lastByte "${SIZE} - 2")
foreach(byte RANGE 0 ${lastByte} 2)
  math(EXPR at "${byte} * 2")
  string(SUBSTRING "${data}" ${at} 2 low)
  math(EXPR at "${at} + 2")
  string(SUBSTRING "${data}" ${at} 2 high)
  list(APPEND line "0x${high}${low}")
  list(LENGTH line inLine)
  if(inLine EQUAL 12 OR byte EQUAL lastByte)
    list(JOIN line ", " text)
    list(APPEND lines "  ${text}")
    set(line "")
  endif()
endforeach()
list(JOIN lines ",\n" words)

file(WRITE "${OUT}"
  "// Made by pipl_to_rc.cmake from pipl.cpp; do not edit.\n"
  "16000 PIPL\nBEGIN\n${words}\nEND\n")
