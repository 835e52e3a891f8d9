# Where `cmake --install` and the package put the shell: the GNU layout under the prefix,
# with the desktop entry, the software-centre metadata and the icons named by the
# application id, so desktops find the launcher, its icon and its catalogue entry.
include(GNUInstallDirs)

install(TARGETS brindel-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS brindel-desktop-shell RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/brindel-desktop)
install(FILES "${BRINDEL_PACKAGING_DIR}/${BRINDEL_APP_ID}.desktop"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${BRINDEL_PACKAGING_DIR}/${BRINDEL_APP_ID}.metainfo.xml"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Every raster size the icon set has, plus the vector original for any other size.
set(_brindel_icon_dir "${PROJECT_SOURCE_DIR}/icons")
foreach(_brindel_icon "32x32.png=32x32" "128x128.png=128x128" "128x128@2x.png=256x256")
  string(REPLACE "=" ";" _brindel_icon "${_brindel_icon}")
  list(GET _brindel_icon 0 _brindel_icon_file)
  list(GET _brindel_icon 1 _brindel_icon_size)
  install(FILES "${_brindel_icon_dir}/${_brindel_icon_file}"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_brindel_icon_size}/apps
    RENAME ${BRINDEL_APP_ID}.png)
endforeach()
install(FILES "${_brindel_icon_dir}/icon.svg"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${BRINDEL_APP_ID}.svg)

# The changelog's one entry is this release, dated in the form Debian reads (RFC 2822).
string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" _brindel_date "${BRINDEL_RELEASE_DATE}")
if(NOT _brindel_date)
  message(FATAL_ERROR "BRINDEL_RELEASE_DATE='${BRINDEL_RELEASE_DATE}' is not YYYY-MM-DD")
endif()
math(EXPR _brindel_y "${CMAKE_MATCH_1}")
math(EXPR _brindel_m "1${CMAKE_MATCH_2} - 100")
math(EXPR _brindel_d "1${CMAKE_MATCH_3} - 100")
if(_brindel_m LESS 3)  # Zeller's congruence counts January and February with the year before
  math(EXPR _brindel_zm "${_brindel_m} + 12")
  math(EXPR _brindel_zy "${_brindel_y} - 1")
else()
  set(_brindel_zm ${_brindel_m})
  set(_brindel_zy ${_brindel_y})
endif()
math(EXPR _brindel_weekday "(${_brindel_d} + (13 * (${_brindel_zm} + 1)) / 5 + ${_brindel_zy} % 100 + (${_brindel_zy} % 100) / 4 + (${_brindel_zy} / 100) / 4 + 5 * (${_brindel_zy} / 100)) % 7")
set(_brindel_days Sat Sun Mon Tue Wed Thu Fri)
list(GET _brindel_days ${_brindel_weekday} _brindel_weekday)
math(EXPR _brindel_month "${_brindel_m} - 1")
set(_brindel_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET _brindel_months ${_brindel_month} _brindel_month)
set(BRINDEL_RELEASE_DATE_RFC2822 "${_brindel_weekday}, ${CMAKE_MATCH_3} ${_brindel_month} ${CMAKE_MATCH_1} 00:00:00 +0000")
string(SUBSTRING "${BRINDEL_RELEASE_DATE}" 0 4 BRINDEL_RELEASE_YEAR)
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${BRINDEL_PACKAGING_DIR}/changelog" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/packaging/copyright.in" "${BRINDEL_PACKAGING_DIR}/copyright" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/packaging/brindel-desktop.1.in"
  "${BRINDEL_PACKAGING_DIR}/${BRINDEL_PACKAGE_NAME}.1" @ONLY)
# -n: no name or time stamp in the header, so the package is the same from build to build.
foreach(_brindel_doc changelog ${BRINDEL_PACKAGE_NAME}.1)
  execute_process(COMMAND gzip -9 -n -c "${BRINDEL_PACKAGING_DIR}/${_brindel_doc}"
    OUTPUT_FILE "${BRINDEL_PACKAGING_DIR}/${_brindel_doc}.gz" RESULT_VARIABLE _brindel_gzip)
  if(NOT _brindel_gzip EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${_brindel_doc}: ${_brindel_gzip}")
  endif()
endforeach()
install(FILES "${BRINDEL_PACKAGING_DIR}/${BRINDEL_PACKAGE_NAME}.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian asks every package for its copyright and changelog under the package's own doc
# folder; other installs get them too, which does no harm.
set(BRINDEL_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${BRINDEL_PACKAGE_NAME}")
install(FILES "${BRINDEL_PACKAGING_DIR}/copyright" "${BRINDEL_PACKAGING_DIR}/changelog.gz"
  DESTINATION ${BRINDEL_DOC_DIR})
