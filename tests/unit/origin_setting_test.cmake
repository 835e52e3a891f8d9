# The configure step's check of origin settings, over a table of values.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckOrigin.cmake")
set(failures 0)
function(expect value allow_http want_ok)
  brindel_origin_problem("${value}" ${allow_http} problem)
  if(want_ok AND NOT problem STREQUAL "")
    message(SEND_ERROR "rejected '${value}': ${problem}")
  elseif(NOT want_ok AND problem STREQUAL "")
    message(SEND_ERROR "accepted '${value}'")
  endif()
endfunction()
foreach(ok "https://app.brindel.example" "https://chat.example.com:8443" "https://a-b.c1.example"
        "http://127.0.0.1:38917" "http://[::1]:8080" "http://localhost")
  expect("${ok}" TRUE TRUE)
endforeach()
foreach(bad "" "app.example" "https://" "https://App.example" "https://app.example/" "https://app.example/app"
        "https://app.example?x" "https://app.example#f" "https://user@app.example" "https://:pw@app.example"
        "https://app.example:443" "https://app.example:0" "https://app.example:70000" "http://app.example"
        "http://127.0.0.2" "http://localhost:80" "ftp://app.example" "https://-app.example" "https://app..example"
        "https://app.example " "javascript:alert(1)")
  expect("${bad}" TRUE FALSE)
endforeach()
expect("http://127.0.0.1:38917" FALSE FALSE)
