// The main window's any-thread operations, called from another thread while the main
// loop runs: requests must take effect on the main thread, queries must see what the
// main loop last saw. Runs under Xvfb with its own session bus.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/dbus/launcher_entry.hpp"
#include "platform/linux/dbus/session_bus.hpp"
#include "platform/linux/main_loop.hpp"
#include "platform/linux/main_window.hpp"
#include "pump.hpp"

namespace {

using namespace std::chrono_literals;
using brindel::gtk::GtkMainWindow;
using Clock = std::chrono::steady_clock;

// Default limit of wait_until, the worker's way of waiting; the main thread waits with pump_until,
// which also keeps the loop running.
constexpr auto kLimit = 20s;
// Decodes to a page titled "start" with the body "page". The title tells the test that the page
// has loaded, and as the URL has no fragment, the later hash change must give exactly this string
// plus "#moved".
constexpr const char* kStartUrl = "data:text/html,%3Ctitle%3Estart%3C/title%3Epage";

using brindel::test::pump_until;

// Off the main thread: waits for `done` without touching the loop.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = kLimit) {
  // A steady clock, so that a change of the system time can neither shorten nor stretch the wait.
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    // Checked after done(), so the condition is tried at least once even with a zero limit. A slow
    // done() can overrun the limit by its own length.
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Titles in the order reported, each with the thread that reported it. The mutex is there because
// the test must stay well defined even if a callback arrives on a wrong thread, which is what the
// ids are meant to show.
struct Titles {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::thread::id>> seen;
  bool has(const std::string& title) {
    std::lock_guard lock(mutex);
    for (const auto& [t, id] : seen) {
      if (t == title) return true;
    }
    return false;
  }
};

// Update signals of the launcher entry, heard on a connection of its own.
class LauncherListener {
 public:
  // Leaves connection_ empty when the bus can't be reached; the test asks connected() before going
  // on.
  LauncherListener() {
    g_autofree gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    connection_ = brindel::gtk::GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
    if (!connection_) return;
    // The null sender and path match an Update from any sender and object. GDBus delivers the
    // signal in the main context of the subscribing thread, so counts grows only while that
    // thread's loop is iterated and needs no lock. The raw this ties the subscription to the
    // listener's lifetime.
    subscription_ = g_dbus_connection_signal_subscribe(
        connection_.get(), nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &LauncherListener::on_update, this, nullptr);
    // A round trip, so that the bus has the match rule before anything is emitted.
    g_autoptr(GVariant) id = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  }
  ~LauncherListener() {
    // Runs before the members are destroyed, so the connection is still held while the handler
    // that points at this object is removed.
    if (connection_) g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
  }
  [[nodiscard]] bool connected() const { return static_cast<bool>(connection_); }
  std::vector<std::pair<std::int64_t, bool>> counts;

 private:
  static void on_update(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* params, gpointer data) {
    auto* self = static_cast<LauncherListener*>(data);
    // The lookups below need the dictionary at index 1; a signal of another shape is ignored and
    // not counted.
    if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(sa{sv})"))) return;
    g_autoptr(GVariant) props = g_variant_get_child_value(params, 1);
    // g_variant_lookup leaves its output alone when the key is missing or has another type, so an
    // update without both keys is recorded as (-1, false) and can't pass for an expected one.
    gint64 count = -1;
    gboolean visible = FALSE;
    g_variant_lookup(props, "count", "x", &count);
    g_variant_lookup(props, "count-visible", "b", &visible);
    self->counts.emplace_back(count, visible != FALSE);
  }
  brindel::gtk::GObjectPtr<GDBusConnection> connection_;
  guint subscription_ = 0;
};

// Returns a borrowed pointer, or null when there is no toplevel; the autoptr frees just the list.
GtkWindow* only_toplevel() {
  GtkWindow* found = nullptr;
  g_autoptr(GList) toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    // A realized window replaces whatever was found, an unrealized one counts only as a first
    // guess: unrealized A, realized B, unrealized C gives B.
    if (gtk_widget_get_realized(GTK_WIDGET(l->data)) || !found) found = GTK_WINDOW(l->data);
  }
  return found;
}

TEST(MainLoopJobs, RunOnTheMainThreadInTheOrderMade) {
  const auto main_id = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<std::pair<int, std::thread::id>> ran;
  constexpr int kJobs = 2000;
  std::thread worker([&] {
    for (int i = 0; i < kJobs; ++i) {
      // i is captured by value because the job runs later, when the loop has moved on.
      brindel::gtk::invoke_on_main([&, i] {
        std::lock_guard lock(mutex);
        ran.emplace_back(i, std::this_thread::get_id());
      });
      if (i % 64 == 0) std::this_thread::yield();
    }
  });
  // The loop is iterated, not held, so the context is free between iterations: a job
  // must still never run on the worker.
  const bool all = pump_until([&] {
    std::lock_guard lock(mutex);
    return ran.size() == kJobs;
  });
  // Joined before the assertion, since returning with a joinable thread would terminate the
  // process.
  worker.join();
  // Must stop the test here on failure: the loop below indexes all kJobs entries.
  ASSERT_TRUE(all);
  for (int i = 0; i < kJobs; ++i) {
    EXPECT_EQ(ran[i].first, i);
    EXPECT_EQ(ran[i].second, main_id) << "job " << i << " ran off the main thread";
  }
}

TEST(MainWindowThreads, AnyThreadOperationsFromAnotherThread) {
  LauncherListener listener;
  ASSERT_TRUE(listener.connected()) << "no session bus";
  auto bus = brindel::gtk::SessionBus::connect();
  auto launcher = std::make_shared<brindel::notifications::freedesktop::LauncherEntry>(bus, "com.brindel.Test.desktop");

  const auto main_id = std::this_thread::get_id();
  auto titles = std::make_shared<Titles>();
  brindel::platform::WindowSpec spec;
  spec.entry.visible = false;  // shown from the other thread
  spec.start_url = kStartUrl;
  spec.on_navigation = [](const brindel::url::Url&, const brindel::navigation::LaunchSource&) { return true; };
  // The callback shares ownership of the record, so it stays valid for as long as the window keeps
  // the callback.
  spec.on_title_changed = [titles](brindel::platform::MainWindow&, std::string_view title) {
    std::lock_guard lock(titles->mutex);
    titles->seen.emplace_back(std::string(title), std::this_thread::get_id());
  };
  auto created = GtkMainWindow::create(nullptr, std::move(spec), brindel::gtk::WindowServices{launcher, nullptr, nullptr, nullptr, nullptr});
  ASSERT_TRUE(created) << created.error().message;
  std::shared_ptr<GtkMainWindow> window = *created;
  GtkWindow* gtk_window = only_toplevel();
  ASSERT_NE(gtk_window, nullptr);
  ASSERT_TRUE(pump_until([&] { return titles->has("start"); })) << "the start page never loaded";

  // Plain fields without a lock: the worker writes them and the main thread reads them after
  // join().
  struct Seen {
    std::string uri_at_start, uri_after_fragment;
    std::optional<bool> focused_before_show, focused_after_focus;
    bool uri_ok = false, fragment_ok = false, focus_ok = false;
  } seen;
  // Atomic because the main thread polls it while the worker is still running.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    seen.uri_at_start = window->current_uri();
    seen.uri_ok = true;
    seen.focused_before_show = window->is_focused();
    window->show();
    window->unminimize();
    window->evaluate_script("document.title = 'from-worker'");
    // Changing the hash keeps the document, so the title set just before survives.
    window->evaluate_script("location.hash = 'moved'");
    seen.fragment_ok = wait_until([&] {
      seen.uri_after_fragment = window->current_uri();
      return seen.uri_after_fragment.ends_with("#moved");
    });
    // Without a window manager the first request can come before the window is mapped.
    seen.focus_ok = wait_until([&] {
      // Asked again about once a second until the window reports focus; an empty answer doesn't
      // count as focused.
      window->focus();
      return wait_until([&] { return window->is_focused() == std::optional<bool>(true); }, 1s);
    });
    seen.focused_after_focus = window->is_focused();
    window->request_attention();
    window->set_badge_count(7);
    window->set_badge_count(std::nullopt);
    done = true;
  });
  // Longer than the worker's two waits together: up to 20s for the fragment and about 21s for
  // focus, whose last inner wait may overrun by 1s.
  const bool finished = pump_until([&] { return done.load(); }, 60s);
  worker.join();
  ASSERT_TRUE(finished);

  EXPECT_EQ(seen.uri_at_start, kStartUrl);
  EXPECT_EQ(seen.focused_before_show, std::optional<bool>(false));
  EXPECT_TRUE(seen.fragment_ok) << "last seen: " << seen.uri_after_fragment;
  EXPECT_EQ(seen.uri_after_fragment, std::string(kStartUrl) + "#moved");
  EXPECT_TRUE(seen.focus_ok);
  EXPECT_EQ(seen.focused_after_focus, std::optional<bool>(true));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(gtk_window)));
  EXPECT_TRUE(gtk_window_is_active(gtk_window));

  // Requests made last land in order on the main loop.
  EXPECT_TRUE(pump_until([&] { return gtk_window_get_urgency_hint(gtk_window) != FALSE; }));
  EXPECT_TRUE(pump_until([&] { return titles->has("from-worker"); })) << "the script never ran";
  EXPECT_TRUE(pump_until([&] { return listener.counts.size() >= 2; })) << "no badge update on the bus";
  // EXPECT doesn't end the test, so the size is checked again before indexing. Badge 7 must arrive
  // as (7, true), and the cleared badge as (0, false).
  if (listener.counts.size() >= 2) {
    EXPECT_EQ(listener.counts[0], (std::pair<std::int64_t, bool>{7, true}));
    EXPECT_EQ(listener.counts[1], (std::pair<std::int64_t, bool>{0, false}));
  }
  {
    // Held in a scope of its own: the loop is pumped again below, and a title callback would block
    // on this mutex.
    std::lock_guard lock(titles->mutex);
    for (const auto& [title, id] : titles->seen) EXPECT_EQ(id, main_id) << title;
  }

  // Once the window is gone, queries answer so and requests are dropped.
  gtk_widget_destroy(GTK_WIDGET(gtk_window));
  // Both start with values the queries must not return, so an untouched variable fails the test.
  std::optional<bool> focused_after_destroy = true;
  std::string uri_after_destroy = "unset";
  std::thread late([&] {
    focused_after_destroy = window->is_focused();
    uri_after_destroy = window->current_uri();
    window->focus();
    window->evaluate_script("1");
  });
  // The main loop isn't running during this join, so queries on a destroyed window must answer
  // without waiting for it, or the test would hang.
  late.join();
  // Lets anything the late thread queued run against the destroyed window while the test still
  // holds its object.
  pump_until([] { return g_main_context_pending(nullptr) == FALSE; }, 5s);
  EXPECT_EQ(focused_after_destroy, std::nullopt);
  EXPECT_EQ(uri_after_destroy, "");
}

}  // namespace

// gtk_init_check reports a missing display instead of exiting, so the run fails with a message and
// status 1.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
