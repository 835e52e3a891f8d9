# cmake -DCOMPILER=... "-DFLAGS=..." -DSOURCE=... -DDELEGATE_CHECK=... -DPYTHON=...
#       [-DEXPECT_ERROR=regex] -P run_compile_check.cmake
# Compiles SOURCE in syntax-only mode; where it implements classes, the same run dumps the
# AST for the delegate check. Without EXPECT_ERROR both must pass. With it, they must fail
# with a diagnostic matching the regex, and must pass once BRINDEL_PROBE_CONTROL takes the
# mistake out, so a probe cannot pass by failing for some unrelated reason.
separate_arguments(flag_list UNIX_COMMAND "${FLAGS}")
file(READ "${SOURCE}" text)
string(FIND "${text}" "@implementation" has_classes)

function(check extra_flags out_status out_diagnostics)
  if(has_classes EQUAL -1)
    execute_process(COMMAND ${COMPILER} ${flag_list} ${extra_flags} ${SOURCE}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(diagnostics "${out}${err}")
  else()
    # Both stages' messages land in one variable; a failure of either fails the check.
    execute_process(
      COMMAND ${COMPILER} ${flag_list} ${extra_flags} -Xclang -ast-dump ${SOURCE}
      COMMAND ${PYTHON} ${DELEGATE_CHECK} ${SOURCE}
      RESULTS_VARIABLE statuses ERROR_VARIABLE diagnostics OUTPUT_QUIET)
    set(status 0)
    foreach(stage_status IN LISTS statuses)
      if(NOT stage_status EQUAL 0)
        set(status "${stage_status}")
      endif()
    endforeach()
  endif()
  set(${out_status} "${status}" PARENT_SCOPE)
  set(${out_diagnostics} "${diagnostics}" PARENT_SCOPE)
endfunction()

check("" status diagnostics)
if(NOT DEFINED EXPECT_ERROR)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${SOURCE} does not pass the check:\n${diagnostics}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} passed, but the check must reject it")
endif()
if(NOT diagnostics MATCHES "${EXPECT_ERROR}")
  message(FATAL_ERROR "${SOURCE} failed, but not with /${EXPECT_ERROR}/:\n${diagnostics}")
endif()
check(-DBRINDEL_PROBE_CONTROL control_status control_diagnostics)
if(NOT control_status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} without its mistake does not pass either:\n${control_diagnostics}")
endif()
message(STATUS "${SOURCE} rejected as expected")
