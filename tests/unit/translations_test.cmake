# Every text the shell translates has a translation in every language it ships, none fuzzy,
# and the template for translators lists exactly the texts the sources mark. cmake -P with
# SOURCE_DIR, PACKAGING_DIR, APP_ID, WORK_DIR.
find_program(MSGCMP msgcmp REQUIRED)
find_program(MSGFMT msgfmt REQUIRED)
file(MAKE_DIRECTORY "${WORK_DIR}")
set(_pot "${WORK_DIR}/current.pot")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DPACKAGING_DIR=${PACKAGING_DIR}
    -DAPP_ID=${APP_ID} -DOUTPUT=${_pot} -P ${SOURCE_DIR}/cmake/make_pot.cmake RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "FAIL: the template cannot be made from the sources")
endif()
set(_failed FALSE)
# Both ways: no text missing from the committed template, none left there that is gone.
execute_process(COMMAND ${MSGCMP} --use-untranslated "${SOURCE_DIR}/po/brindel-desktop.pot" "${_pot}"
  RESULT_VARIABLE _new ERROR_VARIABLE _new_out)
execute_process(COMMAND ${MSGCMP} --use-untranslated "${_pot}" "${SOURCE_DIR}/po/brindel-desktop.pot"
  RESULT_VARIABLE _gone ERROR_VARIABLE _gone_out)
if(NOT _new EQUAL 0 OR NOT _gone EQUAL 0)
  message(SEND_ERROR "FAIL: po/brindel-desktop.pot is not the sources' template; "
    "cmake --build --preset test --target brindel_pot remakes it\n${_new_out}${_gone_out}")
  set(_failed TRUE)
endif()
file(STRINGS "${SOURCE_DIR}/po/LINGUAS" _languages REGEX "^[^#]")
foreach(_language IN LISTS _languages)
  set(_po "${SOURCE_DIR}/po/${_language}.po")
  # Untranslated and fuzzy entries count as missing.
  execute_process(COMMAND ${MSGCMP} "${_po}" "${_pot}" RESULT_VARIABLE _status ERROR_VARIABLE _out)
  if(NOT _status EQUAL 0)
    message(SEND_ERROR "FAIL: po/${_language}.po lacks translations:\n${_out}")
    set(_failed TRUE)
  endif()
  execute_process(COMMAND ${MSGFMT} --check --statistics -o /dev/null "${_po}"
    RESULT_VARIABLE _status ERROR_VARIABLE _stats)
  if(NOT _status EQUAL 0 OR _stats MATCHES "fuzzy|untranslated")
    message(SEND_ERROR "FAIL: po/${_language}.po: ${_stats}")
    set(_failed TRUE)
  else()
    message(STATUS "po/${_language}.po: ${_stats}")
  endif()
endforeach()
if(_failed)
  message(FATAL_ERROR "translations incomplete")
endif()
