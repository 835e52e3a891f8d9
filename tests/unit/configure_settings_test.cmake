# Configures the project for real (no shell, no tests, so it is quick) and checks what the
# configure step says about the build settings: the cache's own handling of a value must
# not hide a mistake from the checks.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P configure_settings_test.cmake
file(REMOVE_RECURSE "${WORK_DIR}")

function(configure name)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/${name}"
      -DBRINDEL_BUILD_SHELL=OFF -DBRINDEL_BUILD_TESTS=OFF ${ARGN}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " log "${out}${err}")
  set(code "${code}" PARENT_SCOPE)
  set(log "${log}" PARENT_SCOPE)
endfunction()

# A relative opener on the command line: CMake would make a FILEPATH absolute against the
# build folder before any check could see it.
configure(relative_opener -DBRINDEL_URL_OPENER=relative/opener)
if(code EQUAL 0)
  message(SEND_ERROR "a relative BRINDEL_URL_OPENER was accepted")
elseif(NOT log MATCHES "BRINDEL_URL_OPENER='relative/opener' is not an absolute path")
  message(SEND_ERROR "a relative BRINDEL_URL_OPENER failed without saying why: ${log}")
endif()

# The placeholder origins configure, with a warning that names them.
configure(placeholder)
if(NOT code EQUAL 0)
  message(SEND_ERROR "the default settings did not configure: ${log}")
elseif(NOT log MATCHES "CMake Warning.*Placeholder origin.*BRINDEL_APP_ORIGIN=https://app\\.brindel\\.example.*BRINDEL_BACKEND_ORIGIN=https://backend\\.brindel\\.example")
  message(SEND_ERROR "no warning about the placeholder origins: ${log}")
endif()

# IPv6 literals in https origins are accepted and compiled in as written; a real deployment
# gets no placeholder warning.
configure(ipv6 "-DBRINDEL_APP_ORIGIN=https://[2001:db8::1]" "-DBRINDEL_BACKEND_ORIGIN=https://[::1]:8443"
  -DBRINDEL_URL_OPENER=/usr/bin/xdg-open)
if(NOT code EQUAL 0)
  message(SEND_ERROR "IPv6 origins were rejected: ${log}")
else()
  if(log MATCHES "Placeholder origin")
    message(SEND_ERROR "a warning about placeholders for real origins: ${log}")
  endif()
  file(READ "${WORK_DIR}/ipv6/generated/brindel/build_settings.hpp" header)
  if(NOT header MATCHES "app_origin = \"https://\\[2001:db8::1\\]\"" OR
     NOT header MATCHES "backend_origin = \"https://\\[::1\\]:8443\"")
    message(SEND_ERROR "the IPv6 origins are not compiled in as written: ${header}")
  endif()
endif()

# A wrongly written IPv6 origin stops the configure step with the form to use.
configure(ipv6_uppercase "-DBRINDEL_APP_ORIGIN=https://[2001:DB8::1]")
if(code EQUAL 0 OR NOT log MATCHES "BRINDEL_APP_ORIGIN='https://\\[2001:DB8::1\\]'.*\\[2001:db8::1\\]")
  message(SEND_ERROR "an upper-case IPv6 origin was not refused with the serialised form: ${log}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
