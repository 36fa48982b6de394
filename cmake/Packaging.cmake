# Installing for the desktop (`make install`, PREFIX and DESTDIR) and the
# Debian package (`make deb`, CPack): the program, its manual page, a
# desktop entry that starts the window with no terminal, and an icon the
# program makes of itself at build time.
set(PALETTE_DEMO_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(PALETTE_DEMO_ICON_SIZE 256)
set(PALETTE_DEMO_ICON ${PALETTE_DEMO_PACKAGING_DIR}/palette-demo.png)
add_custom_command(OUTPUT ${PALETTE_DEMO_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PALETTE_DEMO_PACKAGING_DIR}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:palette-demo> -DPYTHON=${Python3_EXECUTABLE}
    -DSCRIPT=${PROJECT_SOURCE_DIR}/scripts/make_icon.py -DSNAPSHOT=${PALETTE_DEMO_PACKAGING_DIR}/fan-350.png
    -DICON=${PALETTE_DEMO_ICON} -DSIZE=${PALETTE_DEMO_ICON_SIZE} -P ${PROJECT_SOURCE_DIR}/cmake/MakeIcon.cmake
  DEPENDS palette-demo ${PROJECT_SOURCE_DIR}/scripts/make_icon.py ${PROJECT_SOURCE_DIR}/cmake/MakeIcon.cmake
  COMMENT "Making the icon from the program's own snapshot"
  VERBATIM)

# Manual pages and changelogs are installed compressed, without a timestamp.
configure_file(packaging/palette-demo.1 ${PALETTE_DEMO_PACKAGING_DIR}/palette-demo.1 @ONLY)
set(PALETTE_DEMO_MAN_PAGE ${PALETTE_DEMO_PACKAGING_DIR}/palette-demo.1.gz)
set(PALETTE_DEMO_CHANGELOG ${PALETTE_DEMO_PACKAGING_DIR}/changelog.gz)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${PALETTE_DEMO_MAN_PAGE}
  COMMAND ${GZIP_PROGRAM} -9nkf ${PALETTE_DEMO_PACKAGING_DIR}/palette-demo.1
  DEPENDS ${PALETTE_DEMO_PACKAGING_DIR}/palette-demo.1
  VERBATIM)
configure_file(packaging/changelog ${PALETTE_DEMO_PACKAGING_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${PALETTE_DEMO_CHANGELOG}
  COMMAND ${GZIP_PROGRAM} -9nkf ${PALETTE_DEMO_PACKAGING_DIR}/changelog
  DEPENDS ${PALETTE_DEMO_PACKAGING_DIR}/changelog
  VERBATIM)
add_custom_target(packaging ALL DEPENDS ${PALETTE_DEMO_ICON} ${PALETTE_DEMO_MAN_PAGE} ${PALETTE_DEMO_CHANGELOG})

include(GNUInstallDirs)
set(PALETTE_DEMO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/palette-demo)
install(TARGETS palette-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window's module, where the program looks for it.
if(TARGET palette-demo-window)
  install(TARGETS palette-demo-window LIBRARY DESTINATION ${PALETTE_DEMO_WINDOW_MODULE_INSTALL_DIR})
endif()
install(FILES ${PALETTE_DEMO_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/palette-demo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PALETTE_DEMO_ICON}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${PALETTE_DEMO_ICON_SIZE}x${PALETTE_DEMO_ICON_SIZE}/apps)
install(FILES packaging/copyright ${PALETTE_DEMO_CHANGELOG} DESTINATION ${PALETTE_DEMO_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME palette-demo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/deb)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "palette-demo developers <developers@palette-demo.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VGA palette colour cycling and fades on an emulated PC")
# CPack puts the summary first and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A demonstration of what the palette of a PC's VGA card can do in its
320x200 mode with 256 colours, written as it would have been for DOS and
run on an emulated PC: a fan of lines whose colours travel by palette
rotation, and a picture that fades in from black and out again. It runs in
a window, in a terminal or with no display at all.")
# The dependencies come from the shared libraries the program and the window
# module link. FFmpeg's are loaded only when a video is recorded:
# recommended, not required.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(FFMPEG_FOUND)
  string(REGEX MATCH "^[0-9]+" PALETTE_DEMO_AVFORMAT_MAJOR "${FFMPEG_libavformat_VERSION}")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libavformat${PALETTE_DEMO_AVFORMAT_MAJOR}")
endif()
include(CPack)
