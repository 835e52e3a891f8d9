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
        "http://127.0.0.1:38917" "http://[::1]:8080" "http://localhost"
        "https://[2001:db8::1]" "https://[::1]:8443" "https://[::]" "https://[1::]" "https://[fe80::a:b:c:d]"
        "https://[1:2:3:4:5:6:7:8]" "https://[1:0:2:3:4:5:6:7]" "https://[1:0:0:2::3]")
  expect("${ok}" TRUE TRUE)
endforeach()
foreach(bad "" "app.example" "https://" "https://App.example" "https://app.example/" "https://app.example/app"
        "https://app.example?x" "https://app.example#f" "https://user@app.example" "https://:pw@app.example"
        "https://app.example:443" "https://app.example:0" "https://app.example:70000" "http://app.example"
        "http://127.0.0.2" "http://localhost:80" "ftp://app.example" "https://-app.example" "https://app..example"
        "https://app.example " "javascript:alert(1)"
        # IPv6 literals in any form but the serialised one would never equal location.origin.
        "https://2001:db8::1" "https://[2001:DB8::1]" "https://[2001:0db8::1]" "https://[2001:db8:0:0:0:0:0:1]"
        "https://[1:0:0:2:0:0:0:3]" "https://[1::2:3:4:5:6:7]" "https://[1:2:3:4:5:6:7::]" "https://[::ffff:192.0.2.1]"
        "https://[1::2::3]" "https://[1:2:3:4:5:6:7]" "https://[1:2:3:4:5:6:7:8:9]" "https://[12345::]" "https://[]"
        "https://[:1]" "https://[1:]" "https://[::1]:443" "https://[::1]/" "https://[::1]:0" "https://[zz::1]"
        "http://[2001:db8::1]")
  expect("${bad}" TRUE FALSE)
endforeach()
expect("http://127.0.0.1:38917" FALSE FALSE)

# The message names the serialised form, so a packager can paste it.
brindel_origin_problem("https://[2001:0DB8:0:0:0:0:0:1]:8443" TRUE problem)
if(NOT problem MATCHES "\\[2001:db8::1\\]")
  message(SEND_ERROR "the IPv6 message does not name [2001:db8::1]: ${problem}")
endif()
