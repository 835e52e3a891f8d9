// API_AVAILABLE and its kin as the macOS SDK's <os/availability.h> defines them: clang's
// availability attribute, one per platform named. With the check's macOS deployment target
// (the -target triple), a call to something introduced later than that target and not
// inside an @available check is a -Wunguarded-availability diagnostic.
#pragma once

#define BRINDEL_API_INTRODUCED_macos(v) macos, introduced = v
#define BRINDEL_API_INTRODUCED_macosx(v) macos, introduced = v
#define BRINDEL_API_INTRODUCED_ios(v) ios, introduced = v
#define BRINDEL_API_INTRODUCED_watchos(v) watchos, introduced = v
#define BRINDEL_API_INTRODUCED_tvos(v) tvos, introduced = v
#define BRINDEL_API_AVAILABLE_ONE(p) __attribute__((availability(BRINDEL_API_INTRODUCED_##p)))

#define BRINDEL_API_UNAVAILABLE_ONE(p) __attribute__((availability(p, unavailable)))

#define BRINDEL_API_PICK(_1, _2, _3, _4, NAME, ...) NAME
#define BRINDEL_API_EACH1(m, a) m(a)
#define BRINDEL_API_EACH2(m, a, b) m(a) m(b)
#define BRINDEL_API_EACH3(m, a, b, c) m(a) m(b) m(c)
#define BRINDEL_API_EACH4(m, a, b, c, d) m(a) m(b) m(c) m(d)
#define BRINDEL_API_EACH(m, ...)                                                              \
  BRINDEL_API_PICK(__VA_ARGS__, BRINDEL_API_EACH4, BRINDEL_API_EACH3, BRINDEL_API_EACH2, \
                   BRINDEL_API_EACH1, 0)(m, __VA_ARGS__)

#define API_AVAILABLE(...) BRINDEL_API_EACH(BRINDEL_API_AVAILABLE_ONE, __VA_ARGS__)
#define API_UNAVAILABLE(...) BRINDEL_API_EACH(BRINDEL_API_UNAVAILABLE_ONE, __VA_ARGS__)
