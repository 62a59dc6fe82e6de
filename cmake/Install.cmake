# Installing the game and packaging it as a .deb. The install folders are chosen here, once, at
# configure time (GNUInstallDirs, then the game's own three below); by default:
#
#   <prefix>/bin/brackenmoor                          the program: the game's engine, the text modes
#   <prefix>/lib/brackenmoor/brackenmoor-window.so    the window's module, loaded only when one opens
#   <prefix>/lib/brackenmoor/brackenmoor-map.so       the map's module, loaded only by --map
#   <prefix>/lib/brackenmoor/brackenmoor-prompt.so    the terminal's prompt (libedit), loaded only there
#   <prefix>/share/brackenmoor/        raw.json, a fresh save.json (every ending unreached), fonts/
#   <prefix>/share/applications/brackenmoor.desktop
#   <prefix>/share/metainfo/<BRACKENMOOR_APP_ID>.metainfo.xml (AppStream, for software centres)
#   <prefix>/share/icons/hicolor/{scalable,48x48,256x256}/apps/brackenmoor.{svg,png}
#   <prefix>/share/man/man6/brackenmoor.6.gz
#   <prefix>/share/doc/brackenmoor/    copyright (the game's and the font's licences), changelog.gz,
#                                      README.md
#
# Debian's games layout (scripts/package.sh): -DBRACKENMOOR_INSTALL_PROGRAMDIR=games
# -DBRACKENMOOR_INSTALL_PRIVATEDIR=lib/games/brackenmoor -DBRACKENMOOR_INSTALL_STORYDIR=share/games/brackenmoor.
# The program finds the other two relative to its own real path: the relative paths are compiled
# in (src/util/InstallPaths.h), so the installed tree can move as a whole.
include(GNUInstallDirs)

set(BRACKENMOOR_INSTALL_PROGRAMDIR "${CMAKE_INSTALL_BINDIR}" CACHE STRING
  "Folder of the program players start (relative to the prefix, or absolute)")
set(BRACKENMOOR_INSTALL_PRIVATEDIR "${CMAKE_INSTALL_LIBDIR}/brackenmoor" CACHE STRING
  "Folder of the game's modules (the window's and the map's)")
set(BRACKENMOOR_INSTALL_STORYDIR "${CMAKE_INSTALL_DATADIR}/brackenmoor" CACHE STRING
  "Folder of the game's story, shipped endings record and fonts")

function(brackenmoor_install_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
brackenmoor_install_path(program_path "${BRACKENMOOR_INSTALL_PROGRAMDIR}")
brackenmoor_install_path(private_path "${BRACKENMOOR_INSTALL_PRIVATEDIR}")
brackenmoor_install_path(story_path "${BRACKENMOOR_INSTALL_STORYDIR}")
file(RELATIVE_PATH private_from_program "${program_path}" "${private_path}")
file(RELATIVE_PATH story_from_program "${program_path}" "${story_path}")
set_property(SOURCE src/content/ContentLoader.cpp src/app/Modules.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "BRACKENMOOR_STORY_FROM_PROGRAM=\"${story_from_program}\""
  "BRACKENMOOR_PRIVATE_FROM_PROGRAM=\"${private_from_program}\"")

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

# The changelog, in Debian's form, compressed as Debian's tools do (reproducibly: no name, no time).
set(CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${CHANGELOG}
  COMMAND ${GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/data/changelog > ${CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/changelog)
list(APPEND install_outputs ${CHANGELOG})

add_custom_target(brackenmoor_install_files ALL DEPENDS ${install_outputs})

# The AppStream metadata. The project has no domain of its own yet: whoever publishes it sets the
# id and the home page, under which docs/ (the screenshots) is served.
set(BRACKENMOOR_APP_ID "org.example.brackenmoor" CACHE STRING "AppStream id (reverse DNS)")
set(BRACKENMOOR_HOME_URL "https://brackenmoor.example.org" CACHE STRING "Home page; docs/ is served under it")
set(METAINFO ${CMAKE_BINARY_DIR}/${BRACKENMOOR_APP_ID}.metainfo.xml)
configure_file(data/brackenmoor.metainfo.xml.in ${METAINFO} @ONLY)

# The version of the changelog's latest entry is the project's.
file(STRINGS data/changelog CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT CHANGELOG_TOP MATCHES "^brackenmoor \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/changelog's latest entry is not for version ${PROJECT_VERSION}: ${CHANGELOG_TOP}")
endif()

# Debian's copyright file: the game's licence, then the built-in font's.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE GAME_LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/src/platform/fonts/LICENSE-DejaVu.txt FONT_LICENSE)
file(WRITE ${CMAKE_BINARY_DIR}/copyright
  "Brackenmoor, a text adventure. The program, its story and its icon:\n\n${GAME_LICENSE}\n"
  "The font built into the program, DejaVu Sans Mono (from Debian's fonts-dejavu-core):\n\n${FONT_LICENSE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/src/platform/fonts/LICENSE-DejaVu.txt)

install(TARGETS brackenmoor RUNTIME DESTINATION ${BRACKENMOOR_INSTALL_PROGRAMDIR})
install(TARGETS brackenmoor-window brackenmoor-map brackenmoor-prompt LIBRARY DESTINATION ${BRACKENMOOR_INSTALL_PRIVATEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/assets/raw.json ${FRESH_SAVE} DESTINATION ${BRACKENMOOR_INSTALL_STORYDIR})
if(EXISTS ${CMAKE_SOURCE_DIR}/assets/fonts)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/fonts DESTINATION ${BRACKENMOOR_INSTALL_STORYDIR})
endif()
install(FILES data/brackenmoor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/copyright ${CHANGELOG} README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brackenmoor)

# cpack -G DEB (see scripts/package.sh). The runtime libraries, the window module's SDL2 ones
# included, are found by dpkg-shlibdeps, each named once.
set(CPACK_PACKAGE_NAME brackenmoor)
set(CPACK_PACKAGE_VENDOR "The Brackenmoor authors")
set(CPACK_PACKAGE_CONTACT "The Brackenmoor authors <brackenmoor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text adventure on a moor at night")
# One paragraph, in lines that fit Debian's 80 columns (CPack copies the lines as they are).
set(CPACK_PACKAGE_DESCRIPTION [[You wake in a hollow under a tor; somewhere up there an old beacon stands
unlit. A small desktop text adventure with three endings, played in a window
or in the terminal. Its story is one JSON file that authors can check and
draw as a map.]])
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Speech (F3, --speak) loads speech-dispatcher's library when turned on; the game plays without it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libspeechd2, speech-dispatcher")
include(CPack)
