#include "platform/linux/download_placer.hpp"

#include <glib/gstdio.h>

#include <string>

#include "brindel/build_settings.hpp"
#include "core/downloads.hpp"
#include "core/guard.hpp"
#include "core/i18n.hpp"
#include "platform/linux/url_opener.hpp"

namespace brindel::gtk {
namespace {

std::string download_folder() {
  if (const gchar* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return special;
  g_autofree gchar* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  return fallback;
}

std::string path_in(const std::string& folder, std::string_view name) {
  const std::string component(name);
  g_autofree gchar* path = g_build_filename(folder.c_str(), component.c_str(), nullptr);
  return path;
}

// What the shell knows of one download, kept on the download object.
struct DownloadRecord {
  std::weak_ptr<notifications::freedesktop::ShellNotices> notices;
  std::string name;  // the file name it was given, or the one it would have had
  std::string path;
  bool failed = false;
};

constexpr const char* kRecordKey = "brindel-download";

DownloadRecord* record_of(WebKitDownload* download) {
  return static_cast<DownloadRecord*>(g_object_get_data(G_OBJECT(download), kRecordKey));
}

// The name a download that failed before it was given one is known by: the last part of
// its address, through the same policy as every download name.
std::string name_from_request(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const auto url = url::parse(uri ? uri : "");
  return downloads::safe_file_name(url ? url->path() : std::string_view());
}

void on_failed(WebKitDownload* download, GError* error, gpointer) noexcept {
  guarded([&] {
    DownloadRecord* record = record_of(download);
    if (!record || record->failed) return;
    record->failed = true;
    auto notices = record->notices.lock();
    if (!notices) return;
    const std::string name = record->name.empty() ? name_from_request(download) : record->name;
    // The shell's own cancel (no name could be chosen) reaches here as "cancelled by the
    // user", which the user did not do: no reason is better than that one.
    const bool own_cancel = error && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
    notices->post(i18n::fill(i18n::tr("Download failed: {file}"), {{"file", name}}),
                  error && error->message && !own_cancel ? error->message : "", nullptr);
  });
}

void on_finished(WebKitDownload* download, gpointer) noexcept {
  guarded([&] {
    DownloadRecord* record = record_of(download);
    if (!record || record->failed) return;
    auto notices = record->notices.lock();
    if (!notices || record->path.empty()) return;
    g_autofree gchar* file_uri = g_filename_to_uri(record->path.c_str(), nullptr, nullptr);
    g_autofree gchar* folder = g_path_get_dirname(record->path.c_str());
    g_autofree gchar* folder_uri = g_filename_to_uri(folder, nullptr, nullptr);
    if (!file_uri || !folder_uri) return;
    std::weak_ptr<notifications::freedesktop::ShellNotices> weak = notices;
    notices->post(i18n::fill(i18n::tr("Downloaded {file}"), {{"file", record->name}}), "",
                  [weak, file = std::string(file_uri), folder = std::string(folder_uri)] {
      auto shown = weak.lock();
      if (!shown) return;
      shown->show_in_file_manager(file, [folder] { start_url_opener(std::string(build::url_opener), folder); });
    });
  });
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) noexcept {
  const bool placed = guarded(false, [&] {
    DownloadRecord* record = record_of(download);
    if (record) record->name = downloads::safe_file_name(suggested ? suggested : "");
    const std::string folder = download_folder();
    g_mkdir_with_parents(folder.c_str(), 0700);
    const auto name = downloads::choose_file_name(suggested ? suggested : "", [&](std::string_view candidate) {
      return g_file_test(path_in(folder, candidate).c_str(), G_FILE_TEST_EXISTS) != FALSE;
    });
    if (name) {
      if (record) {
        record->name = *name;
        record->path = path_in(folder, *name);
      }
      g_autofree gchar* uri = g_filename_to_uri(path_in(folder, *name).c_str(), nullptr, nullptr);
      if (uri) {
        // Should a file of that name appear meanwhile, the download fails instead.
        webkit_download_set_allow_overwrite(download, FALSE);
        webkit_download_set_destination(download, uri);
        return true;
      }
    }
    return false;
  });
  // A download with nowhere safe to go is not left waiting for a destination.
  if (!placed) webkit_download_cancel(download);
  return TRUE;
}

}  // namespace

DownloadPlacer::DownloadPlacer(WindowParts& parts) : parts_(parts) {
  connections_.connect(webkit_web_view_get_context(parts_.web_view), "download-started",
                       G_CALLBACK(on_download_started), this);
}

void DownloadPlacer::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<DownloadPlacer*>(data);
  if (webkit_download_get_web_view(download) != self->parts_.web_view) return;
  guarded([&] {
    auto* record = new DownloadRecord{self->parts_.services.notices, {}, {}, false};
    g_object_set_data_full(G_OBJECT(download), kRecordKey, record,
                           [](gpointer data) { delete static_cast<DownloadRecord*>(data); });
  });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace brindel::gtk
