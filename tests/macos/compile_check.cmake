# Check 1: every Objective-C++ file of the macOS backend compiles (syntax only) against
# GNUstep's Foundation and AppKit plus the declaration headers in sdk_decls/, and probes
# with a deliberate mistake are rejected. Included from tests/macos/CMakeLists.txt.
find_path(BRINDEL_GNUSTEP_INCLUDE AppKit/AppKit.h PATHS /usr/include/GNUstep NO_DEFAULT_PATH)
if(NOT BRINDEL_GNUSTEP_INCLUDE)
  message(WARNING "macOS compile check skipped: GNUstep headers missing (tools/bootstrap.sh)")
  return()
endif()

set(_flags
  -fsyntax-only -x objective-c++ -std=c++20 -fobjc-runtime=gcc -fblocks
  -DGNUSTEP -DGNUSTEP_BASE_LIBRARY=1 -DGNU_GUI_LIBRARY=1 -DGNU_RUNTIME=1
  -I${CMAKE_CURRENT_SOURCE_DIR}/sdk_decls
  -isystem ${BRINDEL_GNUSTEP_INCLUDE}
  -idirafter ${_objc_dir}
  -I${PROJECT_SOURCE_DIR}/src
  -I${PROJECT_BINARY_DIR}/generated
  # Core headers the backend needs before they exist in src/ (src/ is searched first).
  -Wall -Wextra -Wpedantic -Werror -Werror=objc-method-access)
list(JOIN _flags " " _flag_text)

file(GLOB BRINDEL_MACOS_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/macos/*.mm)
foreach(source IN LISTS BRINDEL_MACOS_SOURCES)
  get_filename_component(name "${source}" NAME_WE)
  add_test(NAME macos_compile_${name}
    COMMAND ${CMAKE_COMMAND} -DCOMPILER=${BRINDEL_CLANGXX} "-DFLAGS=${_flag_text}" -DSOURCE=${source}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/run_compile_check.cmake)
  set_tests_properties(macos_compile_${name} PROPERTIES LABELS macos TIMEOUT 120)
endforeach()

set(_probes
  "misspelt_selector|requestUserAtention.*not found"
  "wrong_argument_type|cannot initialize a parameter of type 'NSString \\*'"
  "wrong_delegate_signature|conflicting parameter types")
foreach(probe IN LISTS _probes)
  string(REPLACE "|" ";" parts "${probe}")
  list(GET parts 0 name)
  list(GET parts 1 expected)
  add_test(NAME macos_compile_probe_${name}
    COMMAND ${CMAKE_COMMAND} -DCOMPILER=${BRINDEL_CLANGXX} "-DFLAGS=${_flag_text}"
      -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/compile_probes/${name}.mm
      "-DEXPECT_ERROR=${expected}"
      -P ${CMAKE_CURRENT_SOURCE_DIR}/run_compile_check.cmake)
  set_tests_properties(macos_compile_probe_${name} PROPERTIES LABELS macos TIMEOUT 120)
endforeach()
