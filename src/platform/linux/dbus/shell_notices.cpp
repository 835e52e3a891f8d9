#include "platform/linux/dbus/shell_notices.hpp"

#include <map>

#include "core/guard.hpp"
#include "core/i18n.hpp"
#include "platform/linux/dbus/async_call.hpp"
#include "platform/linux/dbus/notification_service.hpp"

namespace brindel::notifications::freedesktop {
namespace {

constexpr gtk::DBusMethod kShowItems{"org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                     "org.freedesktop.FileManager1", "ShowItems"};

// Notices a stopped server keeps waiting, each still to be shown (and clickable) when it goes
// on. Notices are few (a download's end, a link that could not open); past this many, the
// oldest is given up.
constexpr std::size_t kMaxUnanswered = 32;

}  // namespace

struct ShellNotices::State : std::enable_shared_from_this<State> {
  using Weak = gtk::WeakUserData<State>;

  std::shared_ptr<gtk::SessionBus> bus;
  std::string app_name;
  std::string desktop_entry;
  GDBusConnection* connection = nullptr;  // owned by the bus
  std::vector<guint> subscriptions;
  std::map<guint32, std::function<void()>> click_by_id;
  // A click route holds an id of one server process: a server started after it may hand
  // the same id to one of the page's notifications.
  guint owner_watch = 0;
  ServerOwner server;
  PendingCalls calls;

  ~State() {
    for (guint id : subscriptions) {
      if (connection) g_dbus_connection_signal_unsubscribe(connection, id);
    }
    if (owner_watch != 0) g_bus_unwatch_name(owner_watch);
  }

  void subscribe(GDBusConnection* conn) {
    if (connection) return;
    connection = conn;
    auto add = [&](const char* member, GDBusSignalCallback cb) {
      subscriptions.push_back(g_dbus_connection_signal_subscribe(conn, kNotificationsBusName, kNotificationsInterface, member, kNotificationsPath,
                                                                 nullptr, G_DBUS_SIGNAL_FLAGS_NONE, cb,
                                                                 Weak::make(shared_from_this()), &Weak::destroy));
    };
    add("ActionInvoked", &State::on_action_invoked);
    add("NotificationClosed", &State::on_closed);
    owner_watch = g_bus_watch_name_on_connection(conn, kNotificationsBusName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 &State::on_owner_appeared, &State::on_owner_vanished,
                                                 Weak::make(shared_from_this()), &Weak::destroy);
  }

  static void on_owner_appeared(GDBusConnection*, const gchar*, const gchar* name_owner, gpointer data) noexcept {
    auto self = Weak::lock(data);
    if (self && self->server.appeared(name_owner)) self->forget_server();
  }

  static void on_owner_vanished(GDBusConnection*, const gchar*, gpointer data) noexcept {
    auto self = Weak::lock(data);
    if (self && self->server.vanished()) self->forget_server();
  }

  // Its ids, and the answers still to come from it, mean nothing for the next one.
  void forget_server() noexcept {
    click_by_id.clear();
    calls.cancel_all();
  }

  // A call that waits for its answer however long the server takes, until the service name
  // changes hands.
  PendingCalls::Call wait_for_answer() {
    if (calls.size() >= kMaxUnanswered) calls.cancel_oldest();
    return calls.add();
  }

  static void on_action_invoked(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                                GVariant* params, gpointer data) noexcept {
    auto self = Weak::lock(data);
    if (!self || !self->server.sent(sender) || !g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) return;
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(params, "(u&s)", &id, &action);
    if (std::string_view(action) != "default") return;
    const auto found = self->click_by_id.find(id);
    if (found == self->click_by_id.end()) return;
    auto click = found->second;
    guarded([&click] {
      if (click) click();
    });
  }

  static void on_closed(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                        GVariant* params, gpointer data) noexcept {
    auto self = Weak::lock(data);
    if (!self || !self->server.sent(sender) || !g_variant_is_of_type(params, G_VARIANT_TYPE("(uu)"))) return;
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(params, "(uu)", &id, &reason);
    self->click_by_id.erase(id);
  }

  void notify(const std::string& summary, std::string body, bool markup, std::function<void()> on_click) {
    if (markup) {
      g_autofree gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
      body = escaped;
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    if (on_click) {
      g_variant_builder_add(&actions, "s", "default");
      g_variant_builder_add(&actions, "s", i18n::tr("Show"));
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(desktop_entry.c_str()));
    g_variant_builder_add(&hints, "{sv}", "category",
                          g_variant_new_string(on_click ? "transfer.complete" : "transfer.error"));
    GVariant* args = g_variant_new("(susssasa{sv}i)", app_name.c_str(), guint32{0}, desktop_entry.c_str(),
                                   summary.c_str(), body.c_str(), &actions, &hints, -1);
    const auto call = wait_for_answer();
    gtk::call_method<State>(
        connection, shared_from_this(), kNotify, args, G_VARIANT_TYPE("(u)"),
        [on_click = std::move(on_click), sent_in = server.epoch(), key = call.key](State& self,
                                                                                  gtk::VariantPtr reply) {
          self.calls.done(key);
          // An id from a server that has gone since is no id of the current one.
          if (!reply || !on_click || self.server.epoch() != sent_in) return;
          guint32 id = 0;
          g_variant_get(reply.get(), "(u)", &id);
          self.click_by_id[id] = on_click;
        },
        gtk::kDBusNoTimeout, call.cancellable);
  }
};

ShellNotices::ShellNotices(std::shared_ptr<gtk::SessionBus> bus, std::string app_name, std::string desktop_entry)
    : state_(std::make_shared<State>()) {
  state_->bus = std::move(bus);
  state_->app_name = std::move(app_name);
  state_->desktop_entry = std::move(desktop_entry);
}

ShellNotices::~ShellNotices() = default;

void ShellNotices::post(std::string summary, std::string body, std::function<void()> on_click) {
  std::weak_ptr<State> weak = state_;
  state_->bus->with_connection([weak, summary = std::move(summary), body = std::move(body),
                                on_click = std::move(on_click)](GDBusConnection* conn) mutable {
    auto self = weak.lock();
    if (!self) return;
    self->subscribe(conn);
    // Whether the server reads the body as markup decides whether it is escaped: a file
    // name or an error text is plain text.
    const auto call = self->wait_for_answer();
    gtk::call_method<State>(
        conn, self, kGetCapabilities, nullptr, G_VARIANT_TYPE("(as)"),
        [summary = std::move(summary), body = std::move(body), on_click = std::move(on_click),
         key = call.key](State& state, gtk::VariantPtr reply) mutable {
          state.calls.done(key);
          if (!reply) return;
          state.notify(summary, std::move(body), reads_markup(reply.get()), std::move(on_click));
        },
        gtk::kDBusNoTimeout, call.cancellable);
  });
}

void ShellNotices::show_in_file_manager(std::string file_uri, std::function<void()> fallback) {
  auto ran = std::make_shared<bool>(false);
  auto run_fallback = [fallback, ran] {
    if (*ran || !fallback) return;
    *ran = true;
    fallback();
  };
  std::weak_ptr<State> weak = state_;
  // Without a session bus no notice was ever shown, so nothing asks for this.
  state_->bus->with_connection([weak, file_uri = std::move(file_uri), run_fallback](GDBusConnection* conn) {
    auto self = weak.lock();
    if (!self) return;
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", file_uri.c_str());
    GVariant* args = g_variant_new("(ass)", &uris, "");
    gtk::call_method<State>(conn, self, kShowItems, args, nullptr, [run_fallback](State&, gtk::VariantPtr reply) {
      if (!reply) run_fallback();
    });
  });
}

}  // namespace brindel::notifications::freedesktop
