# The text screen's glyph table, converted at build time by
# scripts/make_font_table.py from console-setup-linux's VGA fonts into the
# build folder; every build of the emulated PC includes this. FullGreek-VGA16
# holds all of code page 437 but four accented letters, which Lat15-VGA16 has
# in the same design.
set(PALETTE_DEMO_CONSOLE_FONTS /usr/share/consolefonts CACHE PATH "Where console-setup-linux's fonts are")
set(PALETTE_DEMO_FONT_FILES
  ${PALETTE_DEMO_CONSOLE_FONTS}/FullGreek-VGA16.psf.gz
  ${PALETTE_DEMO_CONSOLE_FONTS}/Lat15-VGA16.psf.gz)
foreach(font IN LISTS PALETTE_DEMO_FONT_FILES)
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing: install the Debian package console-setup-linux")
  endif()
endforeach()
set(PALETTE_DEMO_FONT_TABLE ${CMAKE_BINARY_DIR}/generated/font_8x16.cpp)
add_custom_command(OUTPUT ${PALETTE_DEMO_FONT_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/make_font_table.py
    ${PALETTE_DEMO_FONT_TABLE} ${PALETTE_DEMO_FONT_FILES}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make_font_table.py ${PALETTE_DEMO_FONT_FILES}
  COMMENT "Converting the console fonts into the text screen's glyph table"
  VERBATIM)
list(APPEND PALETTE_DEMO_PC_SOURCES ${PALETTE_DEMO_FONT_TABLE})
