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

# The origins compiled into build NAME.
function(expect_origins name app backend)
  file(READ "${WORK_DIR}/${name}/generated/brindel/build_settings.hpp" header)
  string(REGEX MATCH "app_origin = \"[^\"]*\"" got_app "${header}")
  string(REGEX MATCH "backend_origin = \"[^\"]*\"" got_backend "${header}")
  if(NOT got_app STREQUAL "app_origin = \"${app}\"" OR NOT got_backend STREQUAL "backend_origin = \"${backend}\"")
    message(SEND_ERROR "${name}: expected ${app} and ${backend} compiled in, got ${got_app}, ${got_backend}")
  endif()
endfunction()

# The defaults configure, with one warning that names the placeholder, what it cuts off,
# and how to build for a deployment; the backend, not given, is the app origin.
configure(placeholder)
if(NOT code EQUAL 0)
  message(SEND_ERROR "the default settings did not configure: ${log}")
else()
  if(NOT log MATCHES "CMake Warning.*BRINDEL_APP_ORIGIN is still the placeholder https://app\\.brindel\\.example: .*cannot reach any deployment \\(BRINDEL_BACKEND_ORIGIN, not given, follows it\\).*tools/run\\.sh https://")
    message(SEND_ERROR "no warning naming the placeholder app origin and the way out: ${log}")
  endif()
  if(NOT log MATCHES "package maintainer: Brindel desktop maintainers <desktop@brindel\\.example> is a placeholder, named only in the Debian package")
    message(SEND_ERROR "the placeholder maintainer is not named: ${log}")
  endif()
  expect_origins(placeholder https://app.brindel.example https://app.brindel.example)
endif()

# A deployment's own origins: each row is the build folder, the settings given, the
# origins compiled in, and what the configure step must say. The same folder configured
# again shows that a backend not given follows the app origin, and that an empty value
# takes back one given earlier (tools/run.sh passes it so).
set(rows
  "app_only|-DBRINDEL_APP_ORIGIN=https://chat.your-company.com|https://chat.your-company.com|https://chat.your-company.com|backend origin: https://chat\\.your-company\\.com \\(not given, so the app origin"
  "app_only|-DBRINDEL_APP_ORIGIN=https://talk.your-company.com|https://talk.your-company.com|https://talk.your-company.com|backend origin: https://talk\\.your-company\\.com \\(not given"
  "app_only|-DBRINDEL_BACKEND_ORIGIN=https://files.your-company.com|https://talk.your-company.com|https://files.your-company.com|backend origin: https://files\\.your-company\\.com \\(given\\).*a Linux build does not use it"
  "app_only|-DBRINDEL_BACKEND_ORIGIN=|https://talk.your-company.com|https://talk.your-company.com|backend origin: https://talk\\.your-company\\.com \\(not given"
  "backend_placeholder|-DBRINDEL_APP_ORIGIN=https://chat.your-company.com,-DBRINDEL_BACKEND_ORIGIN=https://backend.brindel.example|https://chat.your-company.com|https://backend.brindel.example|backend origin: https://backend\\.brindel\\.example \\(given, a placeholder\\).*a Linux build does not use it")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 settings)
  list(GET row 2 app)
  list(GET row 3 backend)
  list(GET row 4 said)
  string(REPLACE "," ";" settings "${settings}")
  configure(${name} ${settings})
  if(NOT code EQUAL 0)
    message(SEND_ERROR "${name} ${settings}: did not configure: ${log}")
    continue()
  endif()
  if(NOT log MATCHES "${said}")
    message(SEND_ERROR "${name} ${settings}: the configure step does not say '${said}': ${log}")
  endif()
  # A Linux build uses its app origin for everything: nothing here is worth a warning.
  if(log MATCHES "CMake Warning")
    message(SEND_ERROR "${name} ${settings}: a warning for a build that reaches its deployment: ${log}")
  endif()
  expect_origins(${name} ${app} ${backend})
endforeach()

# The backend origin is checked like the app origin, given or not.
configure(bad_backend -DBRINDEL_APP_ORIGIN=https://chat.your-company.com "-DBRINDEL_BACKEND_ORIGIN=https://Files.your-company.com/")
if(code EQUAL 0 OR NOT log MATCHES "BRINDEL_BACKEND_ORIGIN='https://Files\\.your-company\\.com/': not a valid origin")
  message(SEND_ERROR "a malformed backend origin was not refused by name: ${log}")
endif()

# IPv6 literals in https origins are accepted and compiled in as written; a real deployment
# gets no placeholder warning.
configure(ipv6 "-DBRINDEL_APP_ORIGIN=https://[2001:db8::1]" "-DBRINDEL_BACKEND_ORIGIN=https://[::1]:8443"
  -DBRINDEL_URL_OPENER=/usr/bin/xdg-open)
if(NOT code EQUAL 0)
  message(SEND_ERROR "IPv6 origins were rejected: ${log}")
else()
  if(log MATCHES "CMake Warning")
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
