# brindel_origin_problem(VALUE ALLOW_LOOPBACK_HTTP OUT): sets OUT to what is wrong with
# VALUE as an origin, or to the empty string when it is a valid, serialised origin.
# The page compares location.origin against this text byte for byte, so "HTTPS://Host/"
# or an explicit default port would silently switch the integration layer off.
function(brindel_origin_problem value allow_loopback_http out)
  set(host_re "[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*")
  set(port_re "(:[1-9][0-9]?[0-9]?[0-9]?[0-9]?)?")
  set(problem "")
  if(value MATCHES "^https://${host_re}${port_re}$")
    if(value MATCHES ":443$")
      set(problem "leave out the default port 443")
    endif()
  elseif(allow_loopback_http AND value MATCHES "^http://(127\\.0\\.0\\.1|\\[::1\\]|localhost)${port_re}$")
    if(value MATCHES ":80$")
      set(problem "leave out the default port 80")
    endif()
  else()
    set(problem "not a valid origin. Expected https://HOST or https://HOST:PORT with a lower-case host, no path, no trailing slash, no query, no fragment and no user information; http:// is accepted only for 127.0.0.1, [::1] or localhost")
  endif()
  if(problem STREQUAL "" AND value MATCHES ":([0-9]+)$" AND CMAKE_MATCH_1 GREATER 65535)
    set(problem "port out of range")
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()
