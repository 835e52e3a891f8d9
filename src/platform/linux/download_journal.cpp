/*
 * Keeps a stored list of the files that running downloads have created, so the next start can
 * remove what was cut off. The constructor settles the stored list first and only then listens for
 * new downloads. Each download of this web view carries an Entry that points weakly to the shared
 * Journal. When the engine creates the file, its URI and identity join the list; when the download
 * fails or finishes, they leave it, and either change is saved at once.
 */
#include "platform/linux/download_journal.hpp"

#include <glib/gstdio.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/download_journal.hpp"
#include "core/guard.hpp"

namespace brindel::gtk {

struct DownloadJournal::Journal {
  std::weak_ptr<StateStore> store;
  std::vector<downloads::Placed> placed;

  // On disk before the engine writes a byte more: the session may end the next moment.
  void save() const {
    // The whole list is rewritten each time; once the store is gone this does nothing.
    if (auto kept = store.lock()) kept->put(downloads::kJournalEntry, downloads::write_journal(placed), StateStore::When::Now);
  }
};

namespace {

using downloads::FileFacts;

std::string path_of(const std::string& file_uri) {
  // Yields null for a URI that is not a local file, which becomes the empty path that callers
  // treat as no file.
  g_autofree gchar* path = g_filename_from_uri(file_uri.c_str(), nullptr, nullptr);
  return path && g_path_is_absolute(path) ? path : "";
}

std::optional<FileFacts> regular_file(const std::string& path) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link put under the name does not count as the
  // file.
  if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileFacts{static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_dev),
                   static_cast<std::uint64_t>(st.st_ino)};
}

// Removes what the downloads `placed` of an earlier session left, and says which were cut
// off. Returns their file names.
std::vector<std::string> clear_up(const std::vector<downloads::Placed>& placed) {
  std::vector<std::string> interrupted;
  for (const auto& one : placed) {
    const std::string path = path_of(one.file_uri);
    if (path.empty()) continue;
    const std::string partial = downloads::partial_of(path);
    const downloads::Found found{regular_file(path), regular_file(partial).has_value()};
    // Any other verdict leaves both files alone and the name unreported.
    if (downloads::judge(one, found) != downloads::Leftover::Interrupted) continue;
    g_unlink(path.c_str());
    g_unlink(partial.c_str());
    g_autofree gchar* name = g_filename_display_basename(path.c_str());
    interrupted.emplace_back(name ? name : "");
  }
  return interrupted;
}

// What a download knows of the journal, kept on the download object.
struct Entry {
  // Weak, so a download that outlives the feature finds no journal and its handlers do nothing.
  std::weak_ptr<DownloadJournal::Journal> journal;
  // Empty until the file is journaled, and again after it is dropped.
  std::string file_uri;
};

constexpr const char* kEntryKey = "brindel-journal";

void forget(WebKitDownload* download) noexcept {
  guarded([download] {
    auto* entry = static_cast<Entry*>(g_object_get_data(G_OBJECT(download), kEntryKey));
    auto journal = entry ? entry->journal.lock() : nullptr;
    // WebKit emits "finished" after "failed" too; the second call stops here because the first
    // emptied the URI.
    if (!journal || entry->file_uri.empty()) return;
    const auto before = journal->placed.size();
    std::erase_if(journal->placed, [&](const downloads::Placed& one) { return one.file_uri == entry->file_uri; });
    // Only after the erase, whose predicate compares against this string.
    entry->file_uri.clear();
    if (journal->placed.size() != before) journal->save();
  });
}

void on_created_destination(WebKitDownload* download, gchar* destination, gpointer) noexcept {
  guarded([&] {
    auto* entry = static_cast<Entry*>(g_object_get_data(G_OBJECT(download), kEntryKey));
    auto journal = entry ? entry->journal.lock() : nullptr;
    if (!journal || !destination) return;
    // The empty file the engine just made for this download, and nothing else of its name.
    const auto file = regular_file(path_of(destination));
    // With the list full the download goes on unrecorded: its URI stays empty, so its end changes
    // nothing.
    if (!file || journal->placed.size() >= downloads::kMaxPlaced) return;
    entry->file_uri = destination;
    // Device and inode tell this file from a later one that takes the same path.
    journal->placed.push_back({destination, file->device, file->inode});
    journal->save();
  });
}

void on_failed(WebKitDownload* download, GError*, gpointer) noexcept { forget(download); }
void on_finished(WebKitDownload* download, gpointer) noexcept { forget(download); }

}  // namespace

DownloadJournal::DownloadJournal(WindowParts& parts) : parts_(parts), journal_(std::make_shared<Journal>()) {
  const auto& store = parts_.services.state;
  // Without a store no signal is connected, so downloads get no Entry.
  if (!store) return;
  journal_->store = store;
  if (const auto entry = store->entry(downloads::kJournalEntry)) {
    // Must come before the erase below, since the stored entry is the only record of these files.
    const auto interrupted = clear_up(downloads::read_journal(*entry));
    // Told once: the journal of the last session goes now.
    store->erase(downloads::kJournalEntry, StateStore::When::Now);
    if (!interrupted.empty() && parts_.services.notices) {
      const auto notice = downloads::interrupted_notice(interrupted);
      parts_.services.notices->post(notice.summary, notice.body, nullptr);
    }
  }
  connections_.connect(webkit_web_view_get_context(parts_.web_view), "download-started",
                       G_CALLBACK(on_download_started), this);
}

void DownloadJournal::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<DownloadJournal*>(data);
  // The signal belongs to the context, which several web views can share.
  if (webkit_download_get_web_view(download) != self->parts_.web_view) return;
  guarded([&] {
    // Freed together with the download. The handlers look it up by key, so they cope if it was
    // never attached.
    g_object_set_data_full(G_OBJECT(download), kEntryKey, new Entry{self->journal_, {}},
                           [](gpointer entry) { delete static_cast<Entry*>(entry); });
  });
  g_signal_connect(download, "created-destination", G_CALLBACK(on_created_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace brindel::gtk
