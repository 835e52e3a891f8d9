/*
 * Checks that guarded and guarded_status turn whatever their body throws into a fallback, and
 * otherwise hand back the body's own result. The throwers table supplies standard and non-standard
 * exceptions for guarded; guarded_status has its own table, because there the kind of exception
 * decides which message comes out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/guard.hpp"

namespace {

using brindel::Error;
using brindel::guarded;
using brindel::guarded_status;
using brindel::Ok;
using brindel::Status;

// Not derived from std::exception, as code called back from C may throw anything.
struct Odd {};

// raise throws when called; what labels the failure output.
struct Thrower {
  std::string what;
  std::function<void()> raise;
};

const std::vector<Thrower>& throwers() {
  static const std::vector<Thrower> all{
      {"a standard exception", [] { throw std::runtime_error("broken"); }},
      {"an allocation failure", [] { throw std::bad_alloc(); }},
      {"an int", [] { throw 7; }},
      {"a class of its own", [] { throw Odd{}; }},
  };
  return all;
}

// Checked at compile time, without running the bodies: the form without a result, the one with a
// fallback value and the status form must each be noexcept.
static_assert(noexcept(guarded([] {})));
static_assert(noexcept(guarded(0, [] { return 1; })));
static_assert(noexcept(guarded_status(Error{}, [] { return Status(Ok{}); })));

TEST(Guard, TheBodysResultWhenNothingIsThrown) {
  EXPECT_EQ(guarded(-1, [] { return 3; }), 3);
  EXPECT_TRUE(guarded(false, [] { return true; }));
  int ran = 0;
  guarded([&] { ++ran; });
  EXPECT_EQ(ran, 1);
}

TEST(Guard, WhateverIsThrownBecomesTheFallback) {
  for (const Thrower& t : throwers()) {
    SCOPED_TRACE(t.what);
    EXPECT_EQ(guarded(-1, [&] {
                t.raise();
                return 3;
              }),
              -1);
    // What the body did before it threw stays done.
    int before = 0;
    guarded([&] {
      ++before;
      t.raise();
      ++before;
    });
    // Only the increment before the throw ran: a body is cut short, not undone or run again.
    EXPECT_EQ(before, 1);
  }
}

TEST(GuardStatus, TheBodysOwnStatusPassesUntouched) {
  EXPECT_TRUE(guarded_status(Error{"setup failed"}, [] { return Status(Ok{}); }));
  const Status failed = guarded_status(Error{"setup failed"}, [] { return Status(Error{"no window"}); });
  ASSERT_FALSE(failed);
  // A returned error keeps its message; the fallback is for exceptions.
  EXPECT_EQ(failed.error().message, "no window");
}

TEST(GuardStatus, AStandardExceptionIsToldInItsOwnWordsAnythingElseByTheFallback) {
  struct Case {
    std::string what;
    std::function<void()> raise;
    std::string message;
  };
  const std::vector<Case> cases{
      {"a standard exception", [] { throw std::runtime_error("cannot reach the bus"); }, "cannot reach the bus"},
      {"a logic error", [] { throw std::out_of_range("index 4"); }, "index 4"},
      {"an int", [] { throw 7; }, "setup failed"},
      {"a class of its own", [] { throw Odd{}; }, "setup failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The return type is spelled out because the body returns Ok{}, which has to become a Status.
    const Status status = guarded_status(Error{"setup failed"}, [&]() -> Status {
      c.raise();
      return Ok{};
    });
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, c.message);
  }
}

}  // namespace
