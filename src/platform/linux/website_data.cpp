#include "platform/linux/website_data.hpp"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gio.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "core/disk_room.hpp"
#include "core/i18n.hpp"
#include "platform/linux/dbus/async_call.hpp"
#include "platform/linux/glib/glib_ptr.hpp"
#include "platform/linux/glib/sources.hpp"

namespace brindel::gtk {
namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

std::string folder_of(const gchar* base, const std::string& app_id) {
  g_autofree gchar* path = g_build_filename(base, app_id.c_str(), nullptr);
  return path;
}

// Makes `folder` and takes from group and others whatever they may do in it. Returns the
// errno of what failed, or 0.
int make_private_folder(const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), kPrivateFolder) != 0) return errno;
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if ((st.st_mode & 07777) != kPrivateFolder && chmod(folder.c_str(), kPrivateFolder) != 0) return errno;
  return 0;
}

// Whether a new file can be made in `folder`, as the engine's stores need.
int probe_writing(const std::string& folder) {
  g_autofree gchar* probe = g_build_filename(folder.c_str(), ".write-check-XXXXXX", nullptr);
  const int fd = g_mkstemp_full(probe, O_RDWR | O_CLOEXEC, kPrivateFile);
  if (fd < 0) return errno;
  close(fd);
  g_unlink(probe);
  return 0;
}

// The cookie store: made here, empty (SQLite takes an empty file for a new database), so
// that it never exists with the engine's default mode; an existing one and whatever
// journal SQLite left beside it lose the bits of group and others. SQLite gives the
// journals it makes later the mode of the database.
int make_private_cookie_store(const std::string& folder) {
  const std::string store = folder + "/cookies.sqlite";
  const int fd = open(store.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kPrivateFile);
  if (fd < 0) return errno;
  struct stat st {};
  int failed = 0;
  if (fstat(fd, &st) != 0) {
    failed = errno;
  } else if ((st.st_mode & 07777) != kPrivateFile && fchmod(fd, kPrivateFile) != 0) {
    failed = errno;
  }
  close(fd);
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const std::string beside = store + suffix;
    if (lstat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
      chmod(beside.c_str(), kPrivateFile);
    }
  }
  return failed;
}

}  // namespace

WebsiteData prepare_website_data(std::string_view app_id) {
  const std::string id(app_id);
  const std::string data = folder_of(g_get_user_data_dir(), id);
  // The cache (pages, images, HSTS) holds the chat's content too; without it everything
  // still works, only slower.
  const int cache_failed = make_private_folder(folder_of(g_get_user_cache_dir(), id));
  int failed = make_private_folder(data);
  WebsiteData result;
  result.folders = failed == 0 && cache_failed == 0;
  if (failed == 0) failed = probe_writing(data);
  if (failed == 0) failed = make_private_cookie_store(data);
  if (failed == 0 && result.folders) return result;
  const std::string where = failed != 0 ? data : folder_of(g_get_user_cache_dir(), id);
  result.trouble = i18n::fill(
      i18n::tr("Brindel cannot write its website data in {folder} ({reason}): you will have to sign in again at "
               "every start."),
      {{"folder", where}, {"reason", g_strerror(failed != 0 ? failed : cache_failed)}});
  return result;
}

// How often the room is looked at: one question to the file system, asked on GIO's worker
// threads (a stuck network home must not hold the window), coalesced with the process's
// other second-timers.
constexpr std::chrono::seconds kRoomCheckEvery{5};

struct WebsiteDataRoom::State : std::enable_shared_from_this<State> {
  std::string folder;
  std::shared_ptr<notifications::freedesktop::ShellNotices> notices;
  storage::DiskRoom room;
  GObjectPtr<GFile> file;
  GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  Source timer;
  bool asking = false;

  ~State() { g_cancellable_cancel(cancellable.get()); }

  void check() {
    if (asking) return;
    asking = true;
    AsyncCall<State, GObjectPtr<GFileInfo>>::run(
        shared_from_this(),
        [this](GAsyncReadyCallback callback, gpointer data) {
          g_file_query_filesystem_info_async(file.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE, G_PRIORITY_LOW,
                                             cancellable.get(), callback, data);
        },
        [](GObject* source, GAsyncResult* result) {
          return GObjectPtr<GFileInfo>::adopt(g_file_query_filesystem_info_finish(G_FILE(source), result, nullptr));
        },
        [](State& self, GObjectPtr<GFileInfo> info) {
          self.asking = false;
          // A file system that cannot say is taken to have room: nothing to tell.
          if (!info || !g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE)) return;
          const guint64 available = g_file_info_get_attribute_uint64(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE);
          if (self.room.tell(available)) self.tell();
        });
  }

  void tell() {
    std::fprintf(stderr,
                 "Brindel: The disk that holds Brindel's website data in %s is full: until there is room on it "
                 "again, your login and what the chat saves are not kept.\n",
                 folder.c_str());
    if (notices) {
      notices->post(i18n::tr("Your login will not be kept"),
                    i18n::fill(i18n::tr("The disk that holds Brindel's website data in {folder} is full: until there "
                                        "is room on it again, your login and what the chat saves are not kept."),
                               {{"folder", folder}}),
                    nullptr);
    }
  }
};

std::unique_ptr<WebsiteDataRoom> WebsiteDataRoom::watch(
    std::string_view app_id, std::shared_ptr<notifications::freedesktop::ShellNotices> notices) {
  auto state = std::make_shared<State>();
  state->folder = folder_of(g_get_user_data_dir(), std::string(app_id));
  state->notices = std::move(notices);
  state->file = GObjectPtr<GFile>::adopt(g_file_new_for_path(state->folder.c_str()));
  state->check();
  state->timer.every(kRoomCheckEvery, [weak = std::weak_ptr<State>(state)] {
    if (auto self = weak.lock()) self->check();
  });
  return std::unique_ptr<WebsiteDataRoom>(new WebsiteDataRoom(std::move(state)));
}

WebsiteDataRoom::~WebsiteDataRoom() = default;

}  // namespace brindel::gtk
