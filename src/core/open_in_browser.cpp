#include "core/open_in_browser.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "brindel/build_settings.hpp"
#include "core/guard.hpp"

extern char** environ;

namespace brindel {

int launch_url_opener(const char* opener, std::string_view url_text) noexcept {
  return guarded(-1, [&] {
    std::string url(url_text);
    std::string program(opener);
#ifdef __APPLE__
    // "--" keeps a URL from ever being read as an option of open(1).
    std::string dashes = "--";
    char* argv[] = {program.data(), dashes.data(), url.data(), nullptr};
#else
    // A serialised absolute URL begins with its scheme, so xdg-open never takes it for
    // an option.
    char* argv[] = {program.data(), url.data(), nullptr};
#endif
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    struct ActionsGuard {
      posix_spawn_file_actions_t* a;
      ~ActionsGuard() { posix_spawn_file_actions_destroy(a); }
    } guard{&actions};
    for (int fd = 0; fd <= 2; ++fd) {
      if (posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0) != 0) {
        return -1;
      }
    }
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  });
}

void open_in_browser(const url::Url& url) noexcept {
  guarded([&] { (void)launch_url_opener(std::string(build::url_opener).c_str(), url.href()); });
}

}  // namespace brindel
