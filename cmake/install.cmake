# Installing as a desktop application: `cmake --install build [--prefix P]` puts the program,
# its desktop entry, icons, AppStream metainfo, manual page and copyright into P (default
# /usr/local); `cpack -G DEB` in the build folder makes the Debian package (prefix /usr).
include(GNUInstallDirs)

set(TOVRIN_APP_ID org.tovrin.kelp-moor)
set(TOVRIN_RELEASE_DATE 2026-12-16)
set(TOVRIN_SCREENSHOTS_URL "https://releases.tovrin.org/kelp-moor/" CACHE STRING
    "Where docs/screenshots/ is published; the metainfo names each screenshot below it")
set(TOVRIN_PACKAGE_MAINTAINER "Tovrin developers <dev@tovrin.org>" CACHE STRING
    "The Debian package's maintainer")

set(data ${PROJECT_SOURCE_DIR}/data)
set(staged ${CMAKE_BINARY_DIR}/install-data)
configure_file(${data}/${TOVRIN_APP_ID}.metainfo.xml.in ${staged}/${TOVRIN_APP_ID}.metainfo.xml
               @ONLY)
configure_file(${data}/tovrin.1.in ${staged}/tovrin.1 @ONLY)

# The icon: the page's own icon.png traced into an SVG and drawn at every size at build time.
find_program(TOVRIN_POTRACE potrace REQUIRED)
find_program(TOVRIN_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(NODE node REQUIRED)
set(icon_source ${PROJECT_SOURCE_DIR}/ui/public/icon.png)
set(icons ${CMAKE_BINARY_DIR}/icons)
set(icon_outputs ${icons}/scalable/apps/${TOVRIN_APP_ID}.svg)
foreach(size 16 24 32 48 64 128 256 512)
  list(APPEND icon_outputs ${icons}/${size}x${size}/apps/${TOVRIN_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_outputs}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${icons}
  COMMAND ${NODE} ${PROJECT_SOURCE_DIR}/tools/make-icon.mjs ${icon_source} ${icons}
          ${TOVRIN_APP_ID} ${TOVRIN_POTRACE} ${TOVRIN_RSVG_CONVERT}
  DEPENDS ${icon_source} ${PROJECT_SOURCE_DIR}/tools/make-icon.mjs
  COMMENT "Making the application icons")
add_custom_target(icons ALL DEPENDS ${icon_outputs})

install(TARGETS tovrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${data}/${TOVRIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${icons}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${staged}/${TOVRIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${staged}/tovrin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${data}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package, from this build's install rules.
execute_process(COMMAND date -u -R -d ${TOVRIN_RELEASE_DATE}
                OUTPUT_VARIABLE TOVRIN_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${data}/debian/changelog.in ${staged}/debian/changelog @ONLY)
foreach(script postinst postrm)
  file(COPY ${data}/debian/${script} DESTINATION ${staged}/debian
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/deb-staging.cmake.in ${staged}/deb-staging.cmake @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovrin)
set(CPACK_PACKAGE_VENDOR Tovrin)
set(CPACK_PACKAGE_CONTACT "${TOVRIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen capture, recording and annotation tool for X11")
set(CPACK_PACKAGE_DESCRIPTION
    "Tovrin lives in the notification area and captures the screen, a region or\n"
    "a window on a hotkey, records the screen as MP4, recognises text and QR codes\n"
    "and annotates captures in its editor. It needs an X11 session (Xorg or\n"
    "XWayland).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://releases.tovrin.org/kelp-moor/")
# The libraries: from deb-depends.cmake, which sees the modules too.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# Text recognition reads Debian's German and English data, which no library links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-deu, tesseract-ocr-eng")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${staged}/debian/postinst ${staged}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${staged}/deb-staging.cmake)
get_property(embedded_modules GLOBAL PROPERTY TOVRIN_EMBEDDED_MODULES)
list(JOIN embedded_modules " " TOVRIN_EMBEDDED_MODULES)
configure_file(${PROJECT_SOURCE_DIR}/cmake/deb-depends.cmake.in
               ${staged}/deb-depends.cmake.in @ONLY)
file(GENERATE OUTPUT ${staged}/deb-depends.cmake INPUT ${staged}/deb-depends.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${staged}/deb-depends.cmake)
include(CPack)
