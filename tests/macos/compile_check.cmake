# The compile check: every Objective-C++ file of the macOS backend compiles (syntax only)
# against GNUstep's Foundation and AppKit plus the declaration headers in sdk_decls/, for a
# macOS 12.0 target, and the delegate methods its classes implement are methods of the
# protocols they adopt (check_delegates.py). Probes with a deliberate mistake must be
# rejected for that mistake and accepted once it is taken out. Included from
# tests/macos/CMakeLists.txt, which has found the tools.

# The target is macOS 12.0 (the deployment target the Mac build uses), so clang applies the
# availability the declaration headers carry: a call to anything newer without an
# @available check is an error. The architecture stays the host's: the C and C++ headers
# are Debian's, found where clang finds them for Linux, and describe this machine.
execute_process(COMMAND ${BRINDEL_CLANGXX} -x c++ -E -v /dev/null -o /dev/null
  ERROR_VARIABLE _search OUTPUT_QUIET RESULT_VARIABLE _search_status)
execute_process(COMMAND ${BRINDEL_CLANGXX} -print-resource-dir
  OUTPUT_VARIABLE _resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _search_status EQUAL 0 OR NOT _search MATCHES "search starts here:\n(.*)\nEnd of search list")
  message(FATAL_ERROR "cannot read ${BRINDEL_CLANGXX}'s include search list:\n${_search}")
endif()
string(REPLACE "\n" ";" _search_dirs "${CMAKE_MATCH_1}")
get_filename_component(_resource_include "${_resource_dir}/include" REALPATH)
set(_system_flags "")
set(_system_option -isystem)
foreach(dir IN LISTS _search_dirs)
  string(STRIP "${dir}" dir)
  if(dir MATCHES "^#include" OR dir STREQUAL "")
    continue()
  endif()
  get_filename_component(dir "${dir}" REALPATH)
  if(dir STREQUAL _resource_include)
    # clang keeps its own headers (-nostdlibinc); Linux's come after them, as they do there.
    set(_system_option -idirafter)
    continue()
  endif()
  list(APPEND _system_flags ${_system_option} ${dir})
endforeach()

set(_flags
  -fsyntax-only -x objective-c++ -std=c++20
  -target ${CMAKE_SYSTEM_PROCESSOR}-apple-macos12.0
  -nostdinc++ -nostdlibinc ${_system_flags}
  # What clang predefines for Linux and not for a Mac, and what it predefines for a Mac that
  # glibc's headers define themselves.
  -D_GNU_SOURCE -D__linux__ -D__unix__ -D__gnu_linux__ -D__ELF__ -U__nonnull
  ${BRINDEL_GNUSTEP_FLAGS}
  -I${PROJECT_SOURCE_DIR}/src
  -I${PROJECT_BINARY_DIR}/generated
  -Wall -Wextra -Wpedantic -Werror -Werror=objc-method-access
  # A selector written as @selector(...) must be declared somewhere (menu actions, methods
  # registered at run time).
  -Wundeclared-selector
  # Anything newer than the deployment target needs an @available check.
  -Wunguarded-availability
  -Wnullable-to-nonnull-conversion)
list(JOIN _flags " " _flag_text)

set(_run_check ${CMAKE_COMMAND} -DCOMPILER=${BRINDEL_CLANGXX} "-DFLAGS=${_flag_text}"
  -DDELEGATE_CHECK=${CMAKE_CURRENT_SOURCE_DIR}/check_delegates.py -DPYTHON=${Python3_EXECUTABLE})

file(GLOB BRINDEL_MACOS_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/macos/*.mm)
foreach(source IN LISTS BRINDEL_MACOS_SOURCES)
  get_filename_component(name "${source}" NAME_WE)
  add_test(NAME macos_compile_${name}
    COMMAND ${_run_check} -DSOURCE=${source} -P ${CMAKE_CURRENT_SOURCE_DIR}/run_compile_check.cmake)
  set_tests_properties(macos_compile_${name} PROPERTIES LABELS macos TIMEOUT 120)
endforeach()

# name|the diagnostic the mistake must cause
set(_probes
  "misspelt_selector|requestUserAtention.*not found"
  "wrong_argument_type|cannot initialize a parameter of type 'NSString \\*'"
  "wrong_delegate_signature|conflicting parameter types"
  "misspelt_notification_selector|'-requestAuthorisationWithOptions:completionHandler:' not found"
  "misspelt_delegate_method|BrindelProbeDelegate webView:decidePolicyForNavigationRespnse:decisionHandler:. is not a method of WKNavigationDelegate"
  "misspelt_menu_action|undeclared selector 'hideOtherAplications:'"
  "gnustep_only_method|'-stringByDeletingSuffix:' not found"
  "unguarded_availability|'activate' is only available on macOS 14.0 or newer"
  "nil_for_nonnull|null passed to a callee that requires a non-null argument"
  "unavailable_initialiser|'init' is unavailable"
  "misspelt_script_dialog_method|BrindelProbeDelegate webView:runJavaScriptConfirmPanelWithMesage:initiatedByFrame:completionHandler:. is not a method of WKUIDelegate"
  "misspelt_load_failure_method|BrindelProbeDelegate webView:didFailProvisionalNavigaton:withError:. is not a method of WKNavigationDelegate"
  "misspelt_process_ended_method|BrindelProbeDelegate webViewWebContentProcessDidTerminated:. is not a method of WKNavigationDelegate"
  "misspelt_sheet_selector|'-beginSheetModalForWindow:completionHandlr:' not found"
  "misspelt_event_monitor_selector|'\\+addLocalMonitorForEventMatchingMask:handler:' not found"
  "misspelt_network_function|use of undeclared identifier 'nw_path_monitor_set_update_handlr'"
  "unimplemented_page_action|method 'reloadPage:' in protocol 'BrindelPageActions' not implemented"
  "misspelt_zoom_property|'-setPageZom:' not found")
foreach(probe IN LISTS _probes)
  string(REPLACE "|" ";" parts "${probe}")
  list(GET parts 0 name)
  list(GET parts 1 expected)
  add_test(NAME macos_compile_probe_${name}
    COMMAND ${_run_check} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/compile_probes/${name}.mm
      "-DEXPECT_ERROR=${expected}" -P ${CMAKE_CURRENT_SOURCE_DIR}/run_compile_check.cmake)
  set_tests_properties(macos_compile_probe_${name} PROPERTIES LABELS macos TIMEOUT 120)
endforeach()
