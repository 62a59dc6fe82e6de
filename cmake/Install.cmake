# Installing the game and packaging it as a .deb.
#
#   <prefix>/bin/brackenmoor                         the text modes; hands the others over to
#   <prefix>/lib/brackenmoor/brackenmoor-full        the window, the terminal's prompt, the map
#   <prefix>/lib/brackenmoor/brackenmoor-window.so   the window, loaded only when one opens
#   <prefix>/share/brackenmoor/        raw.json, a fresh save.json (every ending unreached), fonts/
#   <prefix>/share/applications/brackenmoor.desktop
#   <prefix>/share/icons/hicolor/{scalable,48x48,256x256}/apps/brackenmoor.{svg,png}
#   <prefix>/share/man/man6/brackenmoor.6.gz
#   <prefix>/share/doc/brackenmoor/    copyright (the game's and the font's licences), README.md
#
# The game finds its story at <its folder>/../share/brackenmoor and its full program and window at
# <its folder>/../lib/brackenmoor, so share/ and lib/ must stay beside bin/.
include(GNUInstallDirs)

find_program(HELP2MAN help2man REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

set(ICON_SVG ${CMAKE_SOURCE_DIR}/data/brackenmoor.svg)
set(install_outputs)
foreach(size 48 256)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/brackenmoor.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${ICON_SVG}
    DEPENDS ${ICON_SVG} VERBATIM)
  list(APPEND install_outputs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The manual page, from the game's own --help and --version.
set(MAN_PAGE ${CMAKE_BINARY_DIR}/brackenmoor.6)
add_custom_command(OUTPUT ${MAN_PAGE} ${MAN_PAGE}.gz
  COMMAND ${HELP2MAN} --no-info --section=6 --source=Brackenmoor
          --include=${CMAKE_SOURCE_DIR}/docs/brackenmoor.h2m --output=${MAN_PAGE} $<TARGET_FILE:brackenmoor>
  COMMAND ${GZIP} -9 -n -f -k ${MAN_PAGE}
  DEPENDS brackenmoor ${CMAKE_SOURCE_DIR}/docs/brackenmoor.h2m VERBATIM)
list(APPEND install_outputs ${MAN_PAGE}.gz)

# The shipped endings record: the one in assets/ with every ending set back to unreached, so
# playing in the source tree never leaks into a package.
set(FRESH_SAVE ${CMAKE_BINARY_DIR}/share/save.json)
add_custom_command(OUTPUT ${FRESH_SAVE}
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/assets/save.json -DOUT=${FRESH_SAVE}
          -P ${CMAKE_SOURCE_DIR}/cmake/FreshSave.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/assets/save.json ${CMAKE_SOURCE_DIR}/cmake/FreshSave.cmake VERBATIM)
list(APPEND install_outputs ${FRESH_SAVE})

add_custom_target(brackenmoor_install_files ALL DEPENDS ${install_outputs})

# Debian's copyright file: the game's licence, then the built-in font's.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE GAME_LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/src/platform/fonts/LICENSE-DejaVu.txt FONT_LICENSE)
file(WRITE ${CMAKE_BINARY_DIR}/copyright
  "Brackenmoor, a text adventure. The program, its story and its icon:\n\n${GAME_LICENSE}\n"
  "The font built into the program, DejaVu Sans Mono (from Debian's fonts-dejavu-core):\n\n${FONT_LICENSE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/src/platform/fonts/LICENSE-DejaVu.txt)

install(TARGETS brackenmoor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS brackenmoor-full RUNTIME DESTINATION lib/brackenmoor)
install(TARGETS brackenmoor-window LIBRARY DESTINATION lib/brackenmoor)
install(FILES ${CMAKE_SOURCE_DIR}/assets/raw.json ${FRESH_SAVE} DESTINATION ${CMAKE_INSTALL_DATADIR}/brackenmoor)
if(EXISTS ${CMAKE_SOURCE_DIR}/assets/fonts)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/fonts DESTINATION ${CMAKE_INSTALL_DATADIR}/brackenmoor)
endif()
install(FILES data/brackenmoor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/copyright README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brackenmoor)

# cpack -G DEB (see scripts/package.sh). The runtime libraries are found by dpkg-shlibdeps; the
# SDL2 ones are also named here, as the window cannot open without them (the window's shared
# object is loaded at run time, so only its own dependencies name them).
set(CPACK_PACKAGE_NAME brackenmoor)
set(CPACK_PACKAGE_VENDOR "The Brackenmoor authors")
set(CPACK_PACKAGE_CONTACT "The Brackenmoor authors <brackenmoor@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text adventure on a moor at night")
set(CPACK_PACKAGE_DESCRIPTION
  "You wake in a hollow under a tor; somewhere up there an old beacon stands unlit. A small "
  "desktop text adventure with three endings, played in a window or in the terminal. Its story is "
  "one JSON file that authors can check and draw as a map.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.20), libsdl2-ttf-2.0-0 (>= 2.0.15)")
include(CPack)
