# cmake -DCOMPILER=... "-DFLAGS=..." -DSOURCE=... [-DEXPECT_ERROR=regex] -P run_compile_check.cmake
# Without EXPECT_ERROR the source must compile cleanly. With it, the source must fail with
# a diagnostic matching the regex, and must compile once BRINDEL_PROBE_CONTROL takes the
# mistake out, so a probe cannot pass by failing for some unrelated reason.
separate_arguments(flag_list UNIX_COMMAND "${FLAGS}")
execute_process(COMMAND ${COMPILER} ${flag_list} ${SOURCE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT DEFINED EXPECT_ERROR)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${SOURCE} does not compile:\n${out}${err}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiled, but the check must reject it")
endif()
if(NOT err MATCHES "${EXPECT_ERROR}")
  message(FATAL_ERROR "${SOURCE} failed, but not with /${EXPECT_ERROR}/:\n${err}")
endif()
execute_process(COMMAND ${COMPILER} ${flag_list} -DBRINDEL_PROBE_CONTROL ${SOURCE}
  RESULT_VARIABLE control_status ERROR_VARIABLE control_err)
if(NOT control_status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} without its mistake does not compile either:\n${control_err}")
endif()
message(STATUS "${SOURCE} rejected as expected")
