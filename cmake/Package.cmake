# The Debian package (cpack -G DEB in a build folder, or `cpack --preset release`).
# Its name, version and summary are the build's own settings; its dependencies are read
# from the binary by dpkg-shlibdeps; the binary is stripped and its debug symbols go to a
# separate -dbgsym package, so the shipped program stays small and crashes stay readable.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${BRINDEL_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${BRINDEL_VERSION}")
set(CPACK_PACKAGE_VENDOR "Brindel")
set(CPACK_PACKAGE_CONTACT "${BRINDEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${BRINDEL_PACKAGE_DESCRIPTION}")
# Debian wants the lines of the long description within 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "The Brindel team chat in a desktop window of its own, with native\n"
  "notifications, the unread count on the launcher and links to other sites\n"
  "opened in the web browser.\n"
  "This build opens ${BRINDEL_APP_ORIGIN}.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
# The same architecture the update notice names in the package's file name.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${BRINDEL_PACKAGE_ARCH}")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${BRINDEL_APP_ORIGIN}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every library the binary links is found under the package name dpkg-shlibdeps gives, at
# the version it needs, on Debian 12 and 13 alike (13's 64-bit-time packages, such as
# libgtk-3-0t64, provide the old names), except ICU: its package is named by its soname
# (libicu72 on 12, libicu76 on 13), so a package linked to it installs only on the
# release it was built on. The built-in IDNA needs no ICU.
if(BRINDEL_IDNA STREQUAL "icu")
  message(STATUS "Brindel package: links ICU, so it installs only on the Debian release it is built on; "
    "-DBRINDEL_IDNA=builtin (as the release preset sets) makes one for Debian 12 and 13")
endif()
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The binary starts the URL opener by path, which shlibdeps cannot see.
if(BRINDEL_URL_OPENER STREQUAL "/usr/bin/xdg-open")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
endif()
# Spell checking in the message box needs a dictionary; the checker finds any installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/FixDebugPackage.cmake")
# Only what the shell installs; nothing of a source tree or of the build folder.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
