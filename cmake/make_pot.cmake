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
execute_process(COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword= --keyword=tr --keyword=trn:1,2
    --add-comments=Translators --sort-output --package-name=brindel-desktop -o "${OUTPUT}.code" ${_sources}
  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the sources")
endif()
execute_process(COMMAND ${XGETTEXT} --language=Desktop --package-name=brindel-desktop -o "${OUTPUT}.desktop"
    "${PACKAGING_DIR}/untranslated/${APP_ID}.desktop" RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the desktop entry")
endif()
execute_process(COMMAND ${XGETTEXT} --its=/usr/share/gettext/its/metainfo.its --package-name=brindel-desktop
    -o "${OUTPUT}.metainfo"
    "${PACKAGING_DIR}/untranslated/${APP_ID}.metainfo.xml" RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the metainfo")
endif()
# xgettext leaves the header's charset for a translator to fill in; the texts are UTF-8, and
# msgcat would read a part without it as ASCII.
set(_present)
foreach(_part IN LISTS _parts)
  if(EXISTS "${_part}")
    file(READ "${_part}" _text)
    string(REPLACE "charset=CHARSET" "charset=UTF-8" _text "${_text}")
    file(WRITE "${_part}" "${_text}")
    list(APPEND _present "${_part}")
  endif()
endforeach()
execute_process(COMMAND ${MSGCAT} --use-first --no-location --sort-output -o "${OUTPUT}" ${_present}
  RESULT_VARIABLE _status)
file(REMOVE ${_parts})
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "msgcat failed")
endif()
