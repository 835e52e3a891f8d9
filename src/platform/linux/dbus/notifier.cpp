#include "platform/linux/dbus/notifier.hpp"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>

#include "core/guard.hpp"
#include "core/notifications/click.hpp"
#include "platform/linux/dbus/async_call.hpp"
#include "platform/linux/dbus/notification_service.hpp"

namespace brindel::notifications::freedesktop {
namespace {


}  // namespace

struct FreedesktopNotifier::State : std::enable_shared_from_this<State> {
  struct Pending {
    std::string identifier, title, body;
    bool markup = false;
  };

  std::shared_ptr<gtk::SessionBus> bus;
  std::string app_name;
  std::string desktop_entry;
  std::function<void(const std::string&)> activate;
  GDBusConnection* connection = nullptr;  // owned by the bus
  std::vector<guint> subscriptions;
  std::map<std::string, guint32> id_by_identifier;
  std::map<guint32, std::string> identifier_by_id;
  std::map<guint32, std::string> token_by_id;
  // One Notify call at a time, so a repeated identifier always sees the id its
  // predecessor got and replaces it.
  std::deque<Pending> queue;
  bool in_flight = false;

  // Ids, tokens and capabilities belong to one server process; when another one takes
  // over, they are all forgotten, and an answer from an earlier epoch is dropped.
  guint owner_watch = 0;
  ServerOwner server;
  std::optional<bool> markup;  // the capabilities of the current owner, once asked
  std::vector<std::function<void(bool markup)>> awaiting_capabilities;
  bool asking_capabilities = false;

  ~State() {
    for (guint id : subscriptions) {
      if (connection) g_dbus_connection_signal_unsubscribe(connection, id);
    }
    if (owner_watch != 0) g_bus_unwatch_name(owner_watch);
  }

  using Weak = gtk::WeakUserData<State>;

  void subscribe(GDBusConnection* conn) {
    if (connection) return;
    connection = conn;
    auto add = [&](const char* member, GDBusSignalCallback cb) {
      subscriptions.push_back(g_dbus_connection_signal_subscribe(
          conn, kNotificationsBusName, kNotificationsInterface, member, kNotificationsPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, cb,
          Weak::make(shared_from_this()), &Weak::destroy));
    };
    add("ActionInvoked", &State::on_action_invoked);
    add("NotificationClosed", &State::on_closed);
    add("ActivationToken", &State::on_activation_token);
    owner_watch = g_bus_watch_name_on_connection(conn, kNotificationsBusName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 &State::on_owner_appeared, &State::on_owner_vanished,
                                                 Weak::make(shared_from_this()), &Weak::destroy);
  }

  static std::shared_ptr<State> lock(gpointer data) { return Weak::lock(data); }

  static void on_owner_appeared(GDBusConnection*, const gchar*, const gchar* name_owner, gpointer data) {
    auto self = lock(data);
    if (self && self->server.appeared(name_owner)) self->forget_server();
  }

  static void on_owner_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto self = lock(data);
    if (self && self->server.vanished()) self->forget_server();
  }

  void forget_server() {
    id_by_identifier.clear();
    identifier_by_id.clear();
    token_by_id.clear();
    markup.reset();
  }

  // A signal from a process that no longer owns the service name speaks of ids that are
  // not ours any more.
  bool from_owner(const gchar* sender) const { return server.sent(sender); }

  static void on_activation_token(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                  const gchar*, GVariant* params, gpointer data) {
    auto self = lock(data);
    if (!self || !self->from_owner(sender) || !g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) return;
    guint32 id = 0;
    const gchar* token = nullptr;
    g_variant_get(params, "(u&s)", &id, &token);
    if (self->identifier_by_id.count(id)) self->token_by_id[id] = token;
  }

  static void on_action_invoked(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                const gchar*, GVariant* params, gpointer data) {
    auto self = lock(data);
    if (!self || !self->from_owner(sender) || !g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) return;
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(params, "(u&s)", &id, &action);
    if (std::string_view(action) != "default") return;
    const auto found = self->identifier_by_id.find(id);
    if (found == self->identifier_by_id.end()) return;
    std::string token;
    if (auto t = self->token_by_id.find(id); t != self->token_by_id.end()) token = t->second;
    std::string identifier = found->second;
    // The page hears of the click even when raising the window failed.
    guarded([&] {
      if (self->activate) self->activate(token);
    });
    CLICK_HANDLER.dispatch(std::move(identifier));
  }

  static void on_closed(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                        GVariant* params, gpointer data) {
    auto self = lock(data);
    if (!self || !self->from_owner(sender) || !g_variant_is_of_type(params, G_VARIANT_TYPE("(uu)"))) return;
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(params, "(uu)", &id, &reason);
    self->forget(id);
  }

  void forget(guint32 id) {
    const auto found = identifier_by_id.find(id);
    if (found != identifier_by_id.end()) {
      const auto by_identifier = id_by_identifier.find(found->second);
      if (by_identifier != id_by_identifier.end() && by_identifier->second == id) {
        id_by_identifier.erase(by_identifier);
      }
      identifier_by_id.erase(found);
    }
    token_by_id.erase(id);
  }

  // The server answering stands for authorization being granted. Its capabilities also
  // say whether it reads the body as markup, which page text must never become. They are
  // asked once per server process; when nobody owns the service name (or it is not known
  // yet), asking is also what starts a server that the bus can activate.
  void authorize(std::function<void(bool markup)> granted) {
    auto self = shared_from_this();
    bus->with_connection([self, granted = std::move(granted)](GDBusConnection* conn) mutable {
      self->subscribe(conn);
      if (self->markup && self->server.known()) {
        granted(*self->markup);
        return;
      }
      self->awaiting_capabilities.push_back(std::move(granted));
      self->ask_capabilities();
    });
  }

  void ask_capabilities() {
    if (asking_capabilities || !connection) return;
    asking_capabilities = true;
    const std::uint64_t asked_in = server.epoch();
    gtk::call_method<State>(connection, shared_from_this(), kGetCapabilities, nullptr, G_VARIANT_TYPE("(as)"),
                            [asked_in](State& self, gtk::VariantPtr reply) {
                              self.asking_capabilities = false;
                              auto waiting = std::move(self.awaiting_capabilities);
                              self.awaiting_capabilities.clear();
                              if (!reply) return;  // no server: nothing is authorized
                              if (self.server.epoch() != asked_in) {
                                // Answered by a server that has gone since: ask the new one.
                                self.awaiting_capabilities = std::move(waiting);
                                self.ask_capabilities();
                                return;
                              }
                              const bool markup = reads_markup(reply.get());
                              self.markup = markup;
                              for (auto& granted : waiting) granted(markup);
                            });
  }

  void pump() {
    if (in_flight || queue.empty() || !connection) return;
    in_flight = true;
    Pending next = std::move(queue.front());
    queue.pop_front();

    guint32 replaces = 0;
    if (auto found = id_by_identifier.find(next.identifier); found != id_by_identifier.end()) {
      replaces = found->second;
    }
    std::string body = next.body;
    // The server may have changed since this one was authorized.
    if (markup.value_or(next.markup)) {
      g_autofree gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
      body = escaped;
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "Open");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string("message-new-instant"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(desktop_entry.c_str()));
    GVariant* args = g_variant_new("(susssasa{sv}i)", app_name.c_str(), replaces, desktop_entry.c_str(),
                                   next.title.c_str(), body.c_str(), &actions, &hints, -1);

    gtk::call_method<State>(connection, shared_from_this(), kNotify, args, G_VARIANT_TYPE("(u)"),
                            [identifier = std::move(next.identifier), sent_in = server.epoch()](State& self,
                                                                                     gtk::VariantPtr reply) {
                              if (reply && self.server.epoch() == sent_in) {
                                guint32 id = 0;
                                g_variant_get(reply.get(), "(u)", &id);
                                self.remember(identifier, id);
                              }
                              self.in_flight = false;
                              self.pump();
                            });
  }

  void remember(const std::string& identifier, guint32 id) {
    if (auto old = id_by_identifier.find(identifier); old != id_by_identifier.end() && old->second != id) {
      identifier_by_id.erase(old->second);
      token_by_id.erase(old->second);
    }
    id_by_identifier[identifier] = id;
    identifier_by_id[id] = identifier;
  }
};

FreedesktopNotifier::FreedesktopNotifier(std::shared_ptr<gtk::SessionBus> bus, std::string app_name,
                                         std::string desktop_entry,
                                         std::function<void(const std::string&)> activate)
    : state_(std::make_shared<State>()) {
  state_->bus = std::move(bus);
  state_->app_name = std::move(app_name);
  state_->desktop_entry = std::move(desktop_entry);
  state_->activate = std::move(activate);
}

FreedesktopNotifier::~FreedesktopNotifier() = default;

void FreedesktopNotifier::request_permission() {
  // Asking is all there is to it: freedesktop servers have no permission prompt.
  state_->authorize([](bool) {});
}

void FreedesktopNotifier::show_notification(std::string title, std::string body, std::string tag) {
  State::Pending pending{request_identifier(tag), std::move(title), std::move(body), false};
  std::weak_ptr<State> weak = state_;
  state_->authorize([weak, pending = std::move(pending)](bool markup) mutable {
    auto self = weak.lock();
    if (!self) return;
    pending.markup = markup;
    self->queue.push_back(std::move(pending));
    self->pump();
  });
}

}  // namespace brindel::notifications::freedesktop
