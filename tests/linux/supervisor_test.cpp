// The restart policy, and the supervisor itself: this program is the shell it supervises,
// which ends each run as the plan in PROBE_PLAN says.
#include "platform/linux/start/supervisor.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace brindel::start {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr RunEnd kEngineAbort{true, SIGTRAP};

TEST(RestartPolicyTest, OnlyTheEnginesAbortIsRestarted) {
  struct Case {
    const char* name;
    RunEnd end;
    bool restart;
  };
  const Case cases[] = {
      {"the engine's fatal error", kEngineAbort, true},
      {"quit or window closed", {false, 0}, false},
      {"a failed start", {false, 101}, false},
      {"a crash of the shell's own", {true, SIGSEGV}, false},
      {"an abort", {true, SIGABRT}, false},
      {"killed by the user", {true, SIGKILL}, false},
      {"ended with the session", {true, SIGTERM}, false},
  };
  for (const Case& c : cases) {
    RestartPolicy policy;
    EXPECT_EQ(policy.after(c.end, seconds{1}).restart, c.restart) << c.name;
  }
}

TEST(RestartPolicyTest, PausesGrowAndALastingFaultEndsIt) {
  RestartPolicy policy;
  std::vector<long> pauses;
  for (int i = 0; i < RestartPolicy::kMaxInARow; ++i) {
    const auto decision = policy.after(kEngineAbort, milliseconds{800});
    ASSERT_TRUE(decision.restart) << "run " << i;
    pauses.push_back(static_cast<long>(decision.delay.count()));
  }
  EXPECT_EQ(std::vector<long>(pauses.begin(), pauses.begin() + 5), (std::vector<long>{0, 250, 500, 1000, 1000}));
  EXPECT_EQ(pauses.back(), 1000);
  EXPECT_FALSE(policy.after(kEngineAbort, milliseconds{800}).restart);
}

TEST(RestartPolicyTest, ARunThatSettledStartsTheCountOver) {
  RestartPolicy policy;
  for (int i = 0; i < RestartPolicy::kMaxInARow; ++i) (void)policy.after(kEngineAbort, seconds{2});
  const auto after_a_day = policy.after(kEngineAbort, RestartPolicy::kSettled);
  EXPECT_EQ(after_a_day, (RestartPolicy::Decision{true, milliseconds{0}}));
  // Other endings in between change nothing.
  (void)policy.after({false, 0}, seconds{1});
  EXPECT_EQ(policy.after(kEngineAbort, seconds{1}), (RestartPolicy::Decision{true, milliseconds{250}}));
}

// --- the supervisor, with this program as its shell ------------------------------------------

// The step of the plan for this run: each run adds a line to PROBE_RUNS.
std::string this_runs_step() {
  const char* runs = std::getenv("PROBE_RUNS");
  int before = 0;
  {
    std::ifstream in(runs);
    for (std::string line; std::getline(in, line);) ++before;
  }
  std::ofstream(runs, std::ios::app) << getpid() << '\n';
  std::stringstream plan(std::getenv("PROBE_PLAN"));
  std::vector<std::string> steps;
  for (std::string step; std::getline(plan, step, ',');) steps.push_back(step);
  return before < static_cast<int>(steps.size()) ? steps[static_cast<std::size_t>(before)] : "";
}

int probe_shell() {
  const std::string step = this_runs_step();
  if (std::string(program_invocation_name) != "probe-shell") return 97;  // the name it was started by
  if (step == "trap") raise(SIGTRAP);
  if (step == "segv") raise(SIGSEGV);
  if (step == "stop-then-trap") {
    // The user's SIGTERM reaches the supervisor, which hands it on; this shell then dies
    // of the engine's signal anyway, and must not be started again.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    kill(getppid(), SIGTERM);
    int got = 0;
    sigwait(&term, &got);
    raise(SIGTRAP);
  }
  if (step.rfind("exit:", 0) == 0) return std::atoi(step.c_str() + 5);
  return 99;  // not in the plan
}

class SupervisorTest : public testing::Test {
 protected:
  void SetUp() override {
    char runs[] = "/tmp/supervisor-test-XXXXXX";
    const int fd = mkstemp(runs);
    ASSERT_GE(fd, 0);
    close(fd);
    runs_ = runs;
    setenv("PROBE_RUNS", runs, 1);
  }
  void TearDown() override { unlink(runs_.c_str()); }

  // How the supervision ended, and how many runs it took.
  std::pair<RunEnd, int> supervise_plan(const char* plan) {
    setenv("PROBE_PLAN", plan, 1);
    setenv("PROBE_SHELL", "1", 1);
    char name[] = "probe-shell";
    char* const argv[] = {name, nullptr};
    const RunEnd end = supervise("/proc/self/exe", argv);
    std::ifstream in(runs_);
    int runs = 0;
    for (std::string line; std::getline(in, line);) ++runs;
    return {end, runs};
  }

  std::string runs_;
};

TEST_F(SupervisorTest, StartsTheShellAgainAfterTheEnginesAbortOnly) {
  struct Case {
    const char* plan;
    RunEnd end;
    int runs;
  };
  const Case cases[] = {
      {"trap,trap,exit:0", {false, 0}, 3},
      {"exit:101,exit:0", {false, 101}, 1},
      {"segv,exit:0", {true, SIGSEGV}, 1},
      {"trap,segv,exit:0", {true, SIGSEGV}, 2},
  };
  for (const Case& c : cases) {
    std::ofstream(runs_, std::ios::trunc);
    const auto [end, runs] = supervise_plan(c.plan);
    EXPECT_EQ(end, c.end) << c.plan;
    EXPECT_EQ(runs, c.runs) << c.plan;
  }
}

TEST_F(SupervisorTest, HandsTheUsersSignalOnAndStartsNothingAfterIt) {
  const auto [end, runs] = supervise_plan("stop-then-trap,exit:0");
  EXPECT_EQ(end, (RunEnd{true, SIGTRAP}));
  EXPECT_EQ(runs, 1);
  // The supervisor's own handling of the signal is over.
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace brindel::start

int main(int argc, char** argv) {
  if (std::getenv("PROBE_SHELL")) return brindel::start::probe_shell();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
