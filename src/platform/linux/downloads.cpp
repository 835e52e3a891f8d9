// Downloads land in the user's download folder under a name the core chose; an existing
// file is never replaced.
#include <glib/gstdio.h>

#include <string>

#include "core/downloads.hpp"
#include "platform/linux/main_window.hpp"

namespace brindel::gtk {
namespace {

std::string download_folder() {
  // Null when no such folder is configured; then a home of /home/u gives /home/u/Downloads.
  if (const gchar* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return special;
  g_autofree gchar* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  return fallback;
}

std::string path_in(const std::string& folder, std::string_view name) {
  // A string_view need not end in a null byte, which g_build_filename relies on.
  const std::string component(name);
  g_autofree gchar* path = g_build_filename(folder.c_str(), component.c_str(), nullptr);
  return path;
}

}  // namespace

void GtkMainWindow::connect_download_handlers() {
  connect(webkit_web_view_get_context(web_view_), "download-started", G_CALLBACK(on_download_started));
}

void GtkMainWindow::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (webkit_download_get_web_view(download) != self->web_view_) return;
  // No window is passed as data, so the handler does not depend on the window still existing.
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

gboolean GtkMainWindow::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  try {
    const std::string folder = download_folder();
    // The mode applies only to folders created here; an existing one keeps its permissions.
    g_mkdir_with_parents(folder.c_str(), 0700);
    // The core proposes names and the callback reports which are taken; no result means none could
    // be chosen.
    const auto name = downloads::choose_file_name(suggested ? suggested : "", [&](std::string_view candidate) {
      return g_file_test(path_in(folder, candidate).c_str(), G_FILE_TEST_EXISTS) != FALSE;
    });
    if (name) {
      g_autofree gchar* uri = g_filename_to_uri(path_in(folder, *name).c_str(), nullptr, nullptr);
      if (uri) {
        // Should a file of that name appear meanwhile, the download fails instead.
        webkit_download_set_allow_overwrite(download, FALSE);
        webkit_download_set_destination(download, uri);
        return TRUE;
      }
    }
  } catch (...) {
  }
  // Reached when no name was found, the URI could not be built or something threw, so an exception
  // never crosses into GTK.
  webkit_download_cancel(download);
  // TRUE here as well: the signal is handled, and no other handler picks a destination.
  return TRUE;
}

}  // namespace brindel::gtk
