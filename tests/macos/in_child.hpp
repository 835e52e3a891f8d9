#pragma once
// Runs a scenario in a child process of its own: a class name can be registered with the
// object runtime only once per process, and the stand-ins keep process-wide state. The
// scenario's expectations print in the child, and a failure makes its status non-zero.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace brindel::test::macos {

inline void in_child(const std::function<void()>& scenario) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    scenario();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the scenario crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the scenario's expectations failed (see above)";
}

}  // namespace brindel::test::macos
