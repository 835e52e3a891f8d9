/*
 * Builds the configuration on a helper thread, then runs the application with it on the calling
 * thread and ends the process with the status that returns. ContextJob carries the factory in and
 * the result with its success flag back. A failure before the application starts exits with 101.
 */
#include "app/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/setup.hpp"
#include "core/guard.hpp"
#include "platform/platform.hpp"

namespace brindel {
namespace {

struct ContextJob {
  Configuration (*make)() = nullptr;
  Configuration result;
  bool ok = false;
};

void* create_context(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  // An exception from make() leaves ok false instead of unwinding out of the thread's entry point.
  job->ok = guarded(false, [job] {
    job->result = job->make();
    return true;
  });
  return nullptr;
}

}  // namespace

void run_with(Configuration (*make_config)()) {
  ContextJob job;
  job.make = make_config;

  // The context is built on a short-lived thread with an 8 MiB stack.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, std::size_t{8} * 1024 * 1024);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, create_context, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::exit(101);
  }
  // The thread writes into job on this stack frame, so it must be joined before ok or result is
  // read.
  pthread_join(thread, nullptr);
  if (!job.ok) {
    std::fprintf(stderr, "the generated application context failed during creation\n");
    std::exit(101);
  }

  const int status = platform::run_application(std::move(job.result), setup_main_window);
  std::exit(status);
}

void run() { run_with(default_configuration); }

}  // namespace brindel
