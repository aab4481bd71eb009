# The manual page and the Debian package (cpack -G DEB). Included at the end of
# the top-level CMakeLists.txt, after the install rule for the program.
include(GNUInstallDirs)

# Debian installs manual pages compressed with gzip -9n; where gzip is missing
# the plain page is installed.
set(TARVO_MAN_PAGE "${CMAKE_CURRENT_LIST_DIR}/../man/tarvo.1")
find_program(TARVO_GZIP gzip)
if(TARVO_GZIP)
  set(TARVO_MAN_BUILT "${CMAKE_BINARY_DIR}/man/tarvo.1")
  add_custom_command(
    OUTPUT "${TARVO_MAN_BUILT}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${TARVO_MAN_PAGE}" "${TARVO_MAN_BUILT}"
    COMMAND "${TARVO_GZIP}" -9 -n -f "${TARVO_MAN_BUILT}"
    DEPENDS "${TARVO_MAN_PAGE}"
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(tarvo_man ALL DEPENDS "${TARVO_MAN_BUILT}.gz")
  install(FILES "${TARVO_MAN_BUILT}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT tarvo)
else()
  install(FILES "${TARVO_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT tarvo)
endif()

set(CPACK_PACKAGE_NAME "tarvo")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "TARVO")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn one short text into a QR Code symbol as a BMP, PNG or SVG file")
set(CPACK_PACKAGE_DESCRIPTION "TARVO encodes one text, given on the command line or read from a file,
as a QR Code Model 2 symbol and writes it as a monochrome BMP, PNG or SVG
file, as the file's name asks. Numeric,
alphanumeric, byte and Shift_JIS kanji modes are mixed within one symbol;
the messages are Japanese, in code page 932.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TARVO maintainers <maintainers@users.noreply.c-seed-84103e15.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)

# dpkg-shlibdeps (dpkg-dev) reads the libraries the program links; CPack also
# needs the file utility to find the program among the installed files.
find_program(TARVO_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(TARVO_FILE file)
if(TARVO_DPKG_SHLIBDEPS AND TARVO_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()

# The package installs the one component by name, so its staging install writes
# install_manifest_tarvo.txt and leaves the install_manifest.txt of a
# `cmake --install` (the list an uninstall removes) as it was.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};tarvo;tarvo;/")

include(CPack)
