# The shell's own words in other languages (po/<language>.po, listed in po/LINGUAS): the
# message catalogs the shell reads, built where the installed layout puts them relative to
# the shell (so a build folder runs translated too), and the desktop entry's and the
# software-centre metadata's texts merged into those files, as distributions ship them.
find_program(BRINDEL_MSGFMT msgfmt REQUIRED)
set(BRINDEL_PO_DIR "${PROJECT_SOURCE_DIR}/po")
set(BRINDEL_TEXT_DOMAIN "${BRINDEL_PACKAGE_NAME}")
file(STRINGS "${BRINDEL_PO_DIR}/LINGUAS" BRINDEL_LINGUAS REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${BRINDEL_PO_DIR}/LINGUAS")

file(RELATIVE_PATH BRINDEL_LOCALE_FROM_SHELL "${CMAKE_INSTALL_FULL_LIBEXECDIR}/brindel-desktop"
  "${CMAKE_INSTALL_FULL_LOCALEDIR}")
cmake_path(SET _brindel_build_locale NORMALIZE "${PROJECT_BINARY_DIR}/${BRINDEL_SHELL_DIR}/${BRINDEL_LOCALE_FROM_SHELL}")
set(_brindel_catalogs)
foreach(_brindel_lang IN LISTS BRINDEL_LINGUAS)
  set(_brindel_mo "${_brindel_build_locale}/${_brindel_lang}/LC_MESSAGES/${BRINDEL_TEXT_DOMAIN}.mo")
  add_custom_command(OUTPUT "${_brindel_mo}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_brindel_build_locale}/${_brindel_lang}/LC_MESSAGES"
    COMMAND ${BRINDEL_MSGFMT} --check -o "${_brindel_mo}" "${BRINDEL_PO_DIR}/${_brindel_lang}.po"
    DEPENDS "${BRINDEL_PO_DIR}/${_brindel_lang}.po"
    COMMENT "Message catalog ${_brindel_lang}" VERBATIM)
  list(APPEND _brindel_catalogs "${_brindel_mo}")
  install(FILES "${_brindel_mo}" DESTINATION "${CMAKE_INSTALL_LOCALEDIR}/${_brindel_lang}/LC_MESSAGES")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${BRINDEL_PO_DIR}/${_brindel_lang}.po")
endforeach()
add_custom_target(brindel_translations ALL DEPENDS ${_brindel_catalogs})
add_dependencies(brindel-desktop-shell brindel_translations)
target_compile_definitions(brindel_platform_linux PRIVATE
  BRINDEL_TEXT_DOMAIN="${BRINDEL_TEXT_DOMAIN}" BRINDEL_LOCALE_FROM_SHELL="${BRINDEL_LOCALE_FROM_SHELL}")

# msgfmt reads the languages from po/LINGUAS itself.
foreach(_brindel_merge "desktop;${BRINDEL_APP_ID}.desktop" "xml;${BRINDEL_APP_ID}.metainfo.xml")
  list(GET _brindel_merge 0 _brindel_kind)
  list(GET _brindel_merge 1 _brindel_file)
  execute_process(COMMAND ${BRINDEL_MSGFMT} --${_brindel_kind}
      "--template=${BRINDEL_PACKAGING_DIR}/untranslated/${_brindel_file}" -d "${BRINDEL_PO_DIR}"
      -o "${BRINDEL_PACKAGING_DIR}/${_brindel_file}"
    RESULT_VARIABLE _brindel_msgfmt ERROR_VARIABLE _brindel_msgfmt_error)
  if(NOT _brindel_msgfmt EQUAL 0)
    message(FATAL_ERROR "msgfmt --${_brindel_kind} failed on ${_brindel_file}: ${_brindel_msgfmt_error}")
  endif()
endforeach()

# Regenerates po/brindel-desktop.pot from the sources, for translators:
# cmake --build --preset test --target brindel_pot
add_custom_target(brindel_pot
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DPACKAGING_DIR=${BRINDEL_PACKAGING_DIR}
    -DAPP_ID=${BRINDEL_APP_ID} -DOUTPUT=${BRINDEL_PO_DIR}/${BRINDEL_TEXT_DOMAIN}.pot
    -P ${PROJECT_SOURCE_DIR}/cmake/make_pot.cmake
  VERBATIM)
