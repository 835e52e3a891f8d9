# Everything that varies between builds is a cache variable compiled into the binary.
# The program itself reads no file, environment variable or argument.

set(BRINDEL_APP_ORIGIN "https://app.brindel.example" CACHE STRING
  "Origin of the hosted application (https://host[:port]; http only for a loopback host)")
set(BRINDEL_APP_ID "com.brindel.Desktop" CACHE STRING
  "Application id (reverse-DNS); also the desktop entry's name")
# The backend's public downloads are where a deployment serves its desktop builds; a
# deployment normally serves its backend's paths (/rest/v1/, /storage/v1/) on the app's own
# origin, so an empty value means the app origin. A backend that is a Supabase project of
# its own is named here, e.g. https://PROJECT.supabase.co.
set(BRINDEL_BACKEND_ORIGIN "" CACHE STRING
  "Origin of the hosted application's backend, for the macOS build's download link (empty: the app origin)")
if(APPLE)
  set(_brindel_opener "/usr/bin/open")
else()
  set(_brindel_opener "/usr/bin/xdg-open")
endif()
# STRING, not FILEPATH: CMake would silently make a relative value given on the command
# line absolute against the build folder, and the check below would never see it.
set(BRINDEL_URL_OPENER "${_brindel_opener}" CACHE STRING
  "Program that opens URLs in the user's default application (absolute path)")
set(BRINDEL_VERSION "${PROJECT_VERSION}")
# The day this version was released; change it together with the project's version.
set(BRINDEL_RELEASE_DATE "2026-12-16")
set(BRINDEL_PACKAGE_NAME "brindel-desktop")
# The platform the injected scripts describe to the user (how to update, which file to get).
if(APPLE)
  set(BRINDEL_PLATFORM "macos")
else()
  set(BRINDEL_PLATFORM "linux")
endif()
# The Debian architecture the package is built for, as its file name spells it; CPack
# is given the same value, so the update notice names the file the build produces.
find_program(BRINDEL_DPKG dpkg)
mark_as_advanced(BRINDEL_DPKG)
if(BRINDEL_DPKG)
  execute_process(COMMAND ${BRINDEL_DPKG} --print-architecture OUTPUT_VARIABLE BRINDEL_PACKAGE_ARCH
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT BRINDEL_PACKAGE_ARCH)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(BRINDEL_PACKAGE_ARCH "amd64")
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(BRINDEL_PACKAGE_ARCH "arm64")
  else()
    string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" BRINDEL_PACKAGE_ARCH)
  endif()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/CheckOrigin.cmake")
function(brindel_check_origin var allow_loopback_http)
  brindel_origin_problem("${${var}}" ${allow_loopback_http} problem)
  if(NOT problem STREQUAL "")
    message(FATAL_ERROR "${var}='${${var}}': ${problem}")
  endif()
endfunction()

brindel_check_origin(BRINDEL_APP_ORIGIN TRUE)
if(BRINDEL_BACKEND_ORIGIN STREQUAL "")
  # A normal variable over the empty cache entry: a later configure with another app
  # origin moves the backend along with it.
  set(BRINDEL_BACKEND_ORIGIN "${BRINDEL_APP_ORIGIN}")
  set(_brindel_backend_given FALSE)
else()
  set(_brindel_backend_given TRUE)
endif()
brindel_check_origin(BRINDEL_BACKEND_ORIGIN TRUE)

if(NOT BRINDEL_APP_ID MATCHES "^[A-Za-z_][A-Za-z0-9_-]*(\\.[A-Za-z_][A-Za-z0-9_-]*)+$")
  message(FATAL_ERROR "BRINDEL_APP_ID='${BRINDEL_APP_ID}' is not a reverse-DNS application id")
endif()
if(NOT IS_ABSOLUTE "${BRINDEL_URL_OPENER}")
  message(FATAL_ERROR "BRINDEL_URL_OPENER='${BRINDEL_URL_OPENER}' is not an absolute path. "
    "The shell starts the opener by its full path and never searches PATH; "
    "give one such as ${_brindel_opener}")
endif()

# Every configure says what the build will reach, and warns about each setting still on a
# placeholder under the reserved .example domain, naming what that setting feeds: such a
# build starts, but what the placeholder feeds reaches no one.
function(brindel_is_placeholder value out)
  if(value MATCHES "^https://([^/:]*\\.)?example(:[0-9]+)?$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()
brindel_is_placeholder("${BRINDEL_APP_ORIGIN}" _brindel_app_placeholder)
brindel_is_placeholder("${BRINDEL_BACKEND_ORIGIN}" _brindel_backend_placeholder)
if(_brindel_backend_given)
  set(_brindel_backend_how "given")
else()
  string(CONCAT _brindel_backend_how "not given, so the app origin, where a deployment normally serves its "
    "backend's /rest/v1/ and /storage/v1/ paths; -DBRINDEL_BACKEND_ORIGIN=https://HOST names a backend of another origin")
endif()
if(BRINDEL_PLATFORM STREQUAL "macos")
  set(_brindel_backend_use "the update notice's Download button links to it")
else()
  set(_brindel_backend_use "a Linux build does not use it (its update notice links the package the downloads page offers)")
endif()
message(STATUS "Brindel app origin: ${BRINDEL_APP_ORIGIN} (the window opens ${BRINDEL_APP_ORIGIN}/app)")
if(_brindel_backend_placeholder AND _brindel_backend_given)
  set(_brindel_backend_how "given, a placeholder")
endif()
message(STATUS "Brindel backend origin: ${BRINDEL_BACKEND_ORIGIN} (${_brindel_backend_how}); ${_brindel_backend_use}")

set(_brindel_placeholders "")
if(_brindel_app_placeholder)
  string(CONCAT _brindel_text "BRINDEL_APP_ORIGIN is still the placeholder ${BRINDEL_APP_ORIGIN}: the window, "
    "the chat, its notifications and the update check all come from it, so this build cannot reach any deployment")
  if(NOT _brindel_backend_given)
    string(APPEND _brindel_text " (BRINDEL_BACKEND_ORIGIN, not given, follows it)")
  endif()
  list(APPEND _brindel_placeholders "${_brindel_text}")
endif()
if(_brindel_backend_placeholder AND _brindel_backend_given AND BRINDEL_PLATFORM STREQUAL "macos")
  list(APPEND _brindel_placeholders "BRINDEL_BACKEND_ORIGIN is still the placeholder ${BRINDEL_BACKEND_ORIGIN}: the update notice's Download button points at a host that does not exist (the chat itself works)")
endif()
if(_brindel_placeholders)
  list(JOIN _brindel_placeholders ".\n" _brindel_placeholders)
  message(WARNING "${_brindel_placeholders}.\n"
    "Build for your deployment with: tools/run.sh https://chat.your-company.com [https://BACKEND], "
    "or configure with -DBRINDEL_APP_ORIGIN=https://chat.your-company.com "
    "(and -DBRINDEL_BACKEND_ORIGIN=https://BACKEND when the backend has an origin of its own).")
endif()

set(BRINDEL_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated/brindel")
file(MAKE_DIRECTORY "${BRINDEL_GENERATED_DIR}")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/cmake/build_settings.hpp.in"
  "${BRINDEL_GENERATED_DIR}/build_settings.hpp" @ONLY)

# The injected scripts, with the build settings substituted, land next to the generated
# header so the web test harness injects exactly the bytes the shell embeds.
#
# Each SCRIPT is written from its source files in the order listed. SCOPE ... END puts
# files in one function scope of their own: the first file of a scope holds what the
# scope's files share, and every following file is wrapped in a block, so what it
# declares stays its own. Order matters: the injected script registers its listeners,
# and replaces page globals, in the order of its files.
set(_s "${CMAKE_CURRENT_SOURCE_DIR}/scripts")
set(BRINDEL_SCRIPT_SOURCES
  SCRIPT globals
    "${_s}/globals.js"
  SCRIPT attachments
    SCOPE
      "${_s}/shared/links.js"
      "${_s}/attachments.js"
    END
  SCRIPT integration
    SCOPE
      "${_s}/shared/links.js"
      "${_s}/integration/links.js"
    END
    SCOPE
      "${_s}/integration/state.js"
      "${_s}/integration/notifications.js"
      "${_s}/integration/update.js"
      "${_s}/integration/notification-shim.js"
      "${_s}/integration/pinning.js"
      "${_s}/integration/dropzone.js"
      "${_s}/integration/mentions.js"
      "${_s}/integration/fetch.js"
      "${_s}/integration/sync-loop.js"
    END
  SCRIPT frames
    SCOPE
      "${_s}/close.js"
    END
    SCOPE
      "${_s}/frames.js"
    END)
unset(_s)
set(_brindel_script_files ${BRINDEL_SCRIPT_SOURCES})
list(FILTER _brindel_script_files INCLUDE REGEX "\\.js$")
list(REMOVE_DUPLICATES _brindel_script_files)
set(BRINDEL_EMBED_OUTPUTS
  "${BRINDEL_GENERATED_DIR}/embedded_assets.hpp"
  "${BRINDEL_GENERATED_DIR}/scripts/globals.js"
  "${BRINDEL_GENERATED_DIR}/scripts/attachments.js"
  "${BRINDEL_GENERATED_DIR}/scripts/integration.js"
  "${BRINDEL_GENERATED_DIR}/scripts/frames.js")
add_custom_command(
  OUTPUT ${BRINDEL_EMBED_OUTPUTS}
  COMMAND ${CMAKE_COMMAND}
    "-DSOURCES=${BRINDEL_SCRIPT_SOURCES}"
    "-DICON=${CMAKE_CURRENT_SOURCE_DIR}/icons/32x32.rgba"
    "-DOUT_DIR=${BRINDEL_GENERATED_DIR}"
    "-DVERSION=${BRINDEL_VERSION}"
    "-DAPP_ORIGIN=${BRINDEL_APP_ORIGIN}"
    "-DBACKEND_ORIGIN=${BRINDEL_BACKEND_ORIGIN}"
    "-DPLATFORM=${BRINDEL_PLATFORM}"
    "-DPACKAGE_NAME=${BRINDEL_PACKAGE_NAME}"
    "-DPACKAGE_ARCH=${BRINDEL_PACKAGE_ARCH}"
    -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed_assets.cmake"
  DEPENDS ${_brindel_script_files} "${CMAKE_CURRENT_SOURCE_DIR}/icons/32x32.rgba"
    "${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed_assets.cmake"
  COMMENT "Embedding scripts and window icon"
  VERBATIM)
add_custom_target(brindel_generated DEPENDS ${BRINDEL_EMBED_OUTPUTS})

set(BRINDEL_PACKAGE_DESCRIPTION "Brindel desktop app")
set(BRINDEL_PACKAGE_MAINTAINER "Brindel desktop maintainers <desktop@brindel.example>" CACHE STRING
  "Maintainer named in the Debian package and its changelog (Name <address>)")
if(BRINDEL_PACKAGE_MAINTAINER MATCHES "@([^>]*\\.)?example>$")
  message(STATUS "Brindel package maintainer: ${BRINDEL_PACKAGE_MAINTAINER} is a placeholder, named only in the "
    "Debian package; -DBRINDEL_PACKAGE_MAINTAINER=\"Your Team <it@your-company.com>\" names you")
endif()
set(BRINDEL_PACKAGING_DIR "${CMAKE_CURRENT_BINARY_DIR}/packaging")
# Software centres group an app under its developer by a reverse-DNS id: the domain the
# application id is named under (com.brindel for com.brindel.Desktop).
string(REGEX REPLACE "\\.[^.]*$" "" BRINDEL_DEVELOPER_ID "${BRINDEL_APP_ID}")
# In English here; cmake/Translations.cmake adds the translations beside them.
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/packaging/brindel.desktop.in"
  "${BRINDEL_PACKAGING_DIR}/untranslated/${BRINDEL_APP_ID}.desktop" @ONLY)
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/packaging/brindel.metainfo.xml.in"
  "${BRINDEL_PACKAGING_DIR}/untranslated/${BRINDEL_APP_ID}.metainfo.xml" @ONLY)
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/packaging/Info.plist.in"
  "${BRINDEL_PACKAGING_DIR}/Info.plist" @ONLY)
