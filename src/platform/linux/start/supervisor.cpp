#include "platform/linux/start/supervisor.hpp"

#include <glib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace brindel::start {
namespace {

constexpr std::array<int, 3> kForwarded{SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t running_child = 0;
volatile sig_atomic_t stop_requested = 0;

void forward(int signal) noexcept {
  stop_requested = 1;
  const pid_t child = running_child;
  if (child > 0) kill(child, signal);
}

RunEnd run_end(int status) noexcept {
  if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
  return {false, WIFEXITED(status) ? WEXITSTATUS(status) : 101};
}

// The dispositions and the mask the shell had, put back in the child and at the end.
struct SavedSignals {
  std::array<struct sigaction, kForwarded.size()> forwarded{};
  struct sigaction child {};
  sigset_t mask{};
};

void restore(const SavedSignals& saved) noexcept {
  for (std::size_t i = 0; i < kForwarded.size(); ++i) sigaction(kForwarded[i], &saved.forwarded[i], nullptr);
  sigaction(SIGCHLD, &saved.child, nullptr);
  sigprocmask(SIG_SETMASK, &saved.mask, nullptr);
}

// Sleeps for `delay` unless a forwarded signal asks to stop first.
void pause_for(std::chrono::milliseconds delay, const sigset_t& open_mask) noexcept {
  if (delay.count() <= 0) return;
  sigset_t blocked;
  sigprocmask(SIG_SETMASK, &open_mask, &blocked);
  timespec left{static_cast<time_t>(delay.count() / 1000), static_cast<long>(delay.count() % 1000) * 1000000L};
  while (!stop_requested && nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
}

}  // namespace

bool ended_by_engine(RunEnd end) noexcept { return end.signalled && end.code == SIGTRAP; }

RestartPolicy::Decision RestartPolicy::after(RunEnd end, Duration ran) noexcept {
  if (ran >= kSettled) in_a_row_ = 0;
  if (!ended_by_engine(end)) return {};
  if (++in_a_row_ > kMaxInARow) return {};
  // The first time at once: a page process killed at a bad moment is no lasting fault. Then
  // growing pauses, so one that lasts costs the machine little before the shell gives up.
  using std::chrono::milliseconds;
  switch (in_a_row_) {
    case 1:
      return {true, milliseconds{0}};
    case 2:
      return {true, milliseconds{250}};
    case 3:
      return {true, milliseconds{500}};
    default:
      return {true, milliseconds{1000}};
  }
}

RunEnd supervise(const std::string& shell, char* const argv[]) {
  stop_requested = 0;

  SavedSignals saved;
  sigset_t forwarded;
  sigemptyset(&forwarded);
  for (const int signal : kForwarded) sigaddset(&forwarded, signal);
  // Blocked until the child's pid is known, so that none is lost in between.
  sigprocmask(SIG_BLOCK, &forwarded, &saved.mask);
  struct sigaction action {};
  action.sa_handler = &forward;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kForwarded.size(); ++i) sigaction(kForwarded[i], &action, &saved.forwarded[i]);
  // A child ignored by SIGCHLD would be reaped before waitpid could see how it ended.
  struct sigaction child_default {};
  child_default.sa_handler = SIG_DFL;
  sigemptyset(&child_default.sa_mask);
  sigaction(SIGCHLD, &child_default, &saved.child);

  const pid_t supervisor = getpid();
  RestartPolicy policy;
  RunEnd end{false, 101};
  for (bool first = true;; first = false) {
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      restore(saved);
      // Should the process the user started be killed, the shell ends with it, as it
      // would have had it been that process.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != supervisor) raise(SIGTERM);
      execve(shell.c_str(), argv, environ);
      static constexpr char kFailed[] = "Unable to start Brindel: cannot run the shell\n";
      (void)!write(STDERR_FILENO, kFailed, sizeof kFailed - 1);
      _exit(101);
    }
    if (child < 0) {
      const int error = errno;
      std::fprintf(stderr, "Unable to start Brindel: cannot start the shell: %s\n", std::strerror(error));
      break;
    }
    if (first) {
      // Tokens of the launch that the first window used up.
      g_unsetenv("DESKTOP_STARTUP_ID");
      g_unsetenv("XDG_ACTIVATION_TOKEN");
    }
    running_child = child;
    sigprocmask(SIG_SETMASK, &saved.mask, nullptr);
    int status = 0;
    pid_t waited = 0;
    do {
      waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    sigprocmask(SIG_BLOCK, &forwarded, nullptr);
    running_child = 0;
    end = waited == child ? run_end(status) : RunEnd{false, 101};

    const auto decision = policy.after(end, std::chrono::steady_clock::now() - started);
    if (!decision.restart || stop_requested) break;
    std::fprintf(stderr, "Brindel: the web engine ended the shell (signal %d); starting it again\n", end.code);
    pause_for(decision.delay, saved.mask);
    if (stop_requested) break;
  }
  restore(saved);
  return end;
}

void end_as(RunEnd end) {
  if (!end.signalled) std::exit(end.code);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  std::signal(end.code, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, end.code);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(end.code);
  std::exit(128 + end.code);  // a signal whose default is to go on
}

}  // namespace brindel::start
