# Turns a Hershey font file (.jhf) into a C++ table compiled into the
# program, so it needs no font file at run time.
# Run as: cmake -DFONT=<rowmans.jhf> -DOUT=<stroke_font_table.cpp> -P stroke_font_table.cmake
#
# Each line of the file is one glyph: its number (5 columns), the count of
# coordinate pairs (3 columns), then the pairs as characters offset from
# "R": the first pair is the glyph's left and right edges, " R" lifts the
# pen. The first 95 glyphs are the printable ASCII characters, space to "~".
cmake_minimum_required(VERSION 3.20)
if(NOT FONT OR NOT OUT)
  message(FATAL_ERROR "stroke_font_table.cmake needs FONT and OUT")
endif()
# The file is read as hex, byte by byte, because its glyph data holds
# characters (";", "[", "]") that CMake's lists would take apart.
file(READ "${FONT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1 " spaced "${hex}")
string(REPLACE "0d " "" spaced "${spaced}")
string(REPLACE "0a " ";" lines "${spaced}")
list(LENGTH lines count)
if(count LESS 95)
  message(FATAL_ERROR "${FONT} has ${count} glyphs, 95 needed")
endif()

# The number a run of hex bytes spells in ASCII digits (blanks ignored).
function(ascii_number bytes out)
  set(number 0)
  foreach(byte IN LISTS bytes)
    if(NOT byte STREQUAL "20")
      math(EXPR number "${number} * 10 + 0x${byte} - 0x30")
    endif()
  endforeach()
  set(${out} ${number} PARENT_SCOPE)
endfunction()

set(entries "")
set(coords "")
set(offset 0)
foreach(index RANGE 94)
  list(GET lines ${index} line)
  string(STRIP "${line}" line)
  string(REPLACE " " ";" bytes "${line}")
  list(SUBLIST bytes 5 3 countBytes)
  ascii_number("${countBytes}" pairs)
  list(LENGTH bytes length)
  math(EXPR expected "8 + ${pairs} * 2")
  if(NOT length EQUAL expected)
    message(FATAL_ERROR "${FONT}: glyph ${index} has ${length} bytes, ${expected} expected")
  endif()
  # The edges, then the remaining pairs.
  list(GET bytes 8 l)
  list(GET bytes 9 r)
  math(EXPR left "0x${l} - 82")
  math(EXPR right "0x${r} - 82")
  math(EXPR points "${pairs} - 1")
  string(APPEND entries "    {${left}, ${right}, ${offset}, ${points}},\n")
  set(row "")
  if(points GREATER 0)
    foreach(pair RANGE 1 ${points})
      math(EXPR at "8 + ${pair} * 2")
      list(GET bytes ${at} xd)
      math(EXPR at "${at} + 1")
      list(GET bytes ${at} yd)
      math(EXPR x "0x${xd} - 82")
      math(EXPR y "0x${yd} - 82")
      string(APPEND row "${x},${y},")
    endforeach()
  endif()
  string(APPEND coords "    ${row}\n")
  math(EXPR offset "${offset} + ${points}")
endforeach()

file(WRITE "${OUT}.tmp" "// Generated at build time from ${FONT}; do not edit.
//
// The Hershey simplex Roman font, from Debian's hershey-fonts-data. Its
// licence asks that these acknowledgements go with the font data:
// - The Hershey Fonts were originally created by Dr. A. V. Hershey while
//   working at the U. S. National Bureau of Standards.
// - The format of the Font data in this distribution was originally
//   created by James Hurt, Cognition, Inc., 900 Technology Park Drive,
//   Billerica, MA 01821 (mit-eddie!ci-dandelion!hurt).
// The font data may be converted into any other format except the one
// distributed by the U.S. NTIS (eight bytes \"xxx yyy:\" for each point).

#include \"present/stroke_font_table.h\"

const StrokeFontEntry kStrokeFontEntries[kStrokeFontGlyphs] = {
${entries}};

// x, y pairs in font units, y down; (-50, 0) lifts the pen.
const int8_t kStrokeFontCoords[] = {
${coords}    0};
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
