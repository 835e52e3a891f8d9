#include "platform/linux/state_store.hpp"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace brindel::gtk {
namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

// The file's text, or nothing when it is missing, no regular file, cannot be read or is
// larger than any state of the shell's. Never waits: a FIFO in its place is no file.
std::optional<std::string> read_small_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      static_cast<std::size_t>(st.st_size) <= state::kMaxFileBytes) {
    std::string data;
    char buffer[4096];
    bool failed = false;
    while (data.size() <= state::kMaxFileBytes) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failed = true;
      if (got <= 0) break;
      data.append(buffer, static_cast<std::size_t>(got));
    }
    if (!failed && data.size() <= state::kMaxFileBytes) text = std::move(data);
  }
  close(fd);
  return text;
}

}  // namespace

StateStore::StateStore(std::string path) : path_(std::move(path)) {
  if (const auto text = read_small_file(path_)) document_ = state::Document::parse(*text);
}

std::string StateStore::path_for(std::string_view app_id) {
  const std::string id(app_id);
  g_autofree gchar* path = g_build_filename(g_get_user_state_dir(), id.c_str(), "state.json", nullptr);
  return path;
}

StateStore::~StateStore() { flush(); }

std::optional<std::string> StateStore::entry(std::string_view name) const { return document_.entry(name); }

void StateStore::put(std::string_view name, std::string_view json, When when) {
  const auto before = document_.entry(name);
  if (!document_.set(name, json)) return;
  if (document_.entry(name) != before) {
    changed(when);
  } else if (when == When::Now) {
    flush();  // the same value, but perhaps not on disk yet
  }
}

void StateStore::erase(std::string_view name, When when) {
  if (!document_.entry(name)) return;
  document_.erase(name);
  changed(when);
}

void StateStore::changed(When when) {
  dirty_ = true;
  if (when == When::Now) {
    write();
  } else {
    settle_.once(kSettle, [this] { write(); });
  }
}

void StateStore::flush() noexcept {
  if (dirty_) write();
}

void StateStore::write() noexcept {
  settle_.stop();
  dirty_ = false;
  guarded([this] {
    g_autofree gchar* folder = g_path_get_dirname(path_.c_str());
    g_autoptr(GError) error = nullptr;
    if (g_mkdir_with_parents(folder, kPrivateFolder) != 0) {
      g_set_error(&error, G_FILE_ERROR, g_file_error_from_errno(errno), "%s", g_strerror(errno));
    } else {
      struct stat st {};
      // The folder is the user's alone, also when an earlier one was looser.
      if (lstat(folder, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) != 0) chmod(folder, kPrivateFolder);
      const std::string text = document_.text();
      // A new file beside the old one, flushed to disk and renamed over it: a reader
      // finds the old text or the new, never a part.
      g_file_set_contents_full(path_.c_str(), text.data(), static_cast<gssize>(text.size()),
                               static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                                                  G_FILE_SET_CONTENTS_DURABLE),
                               kPrivateFile, &error);
    }
    if (error && !trouble_told_) {
      // Once per run: the window still works, it only forgets.
      trouble_told_ = true;
      std::fprintf(stderr, "Brindel: cannot keep the window's state in %s: %s\n", path_.c_str(), error->message);
    }
  });
}

}  // namespace brindel::gtk
