# The template of every text the shell translates: its own words (marked with tr("…") in
# src/), the desktop entry's and the software-centre metadata's. cmake -P with SOURCE_DIR,
# PACKAGING_DIR (the configured, untranslated files below it), APP_ID and OUTPUT.
find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGCAT msgcat REQUIRED)
get_filename_component(_work "${OUTPUT}" DIRECTORY)
set(_parts "${OUTPUT}.code" "${OUTPUT}.desktop" "${OUTPUT}.metainfo")
file(GLOB_RECURSE _sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.hpp"
  "${SOURCE_DIR}/src/*.mm")
list(SORT _sources)
execute_process(COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword= --keyword=tr
    --add-comments=Translators --omit-header --sort-output -o "${OUTPUT}.code" ${_sources}
  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the sources")
endif()
execute_process(COMMAND ${XGETTEXT} --language=Desktop --omit-header -o "${OUTPUT}.desktop"
    "${PACKAGING_DIR}/untranslated/${APP_ID}.desktop" RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the desktop entry")
endif()
execute_process(COMMAND ${XGETTEXT} --its=/usr/share/gettext/its/metainfo.its --omit-header -o "${OUTPUT}.metainfo"
    "${PACKAGING_DIR}/untranslated/${APP_ID}.metainfo.xml" RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the metainfo")
endif()
set(_present)
foreach(_part IN LISTS _parts)
  if(EXISTS "${_part}")
    list(APPEND _present "${_part}")
  endif()
endforeach()
execute_process(COMMAND ${MSGCAT} --use-first --no-location --sort-output -o "${OUTPUT}" ${_present}
  RESULT_VARIABLE _status)
file(REMOVE ${_parts})
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "msgcat failed")
endif()
