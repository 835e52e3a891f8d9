#include "platform/linux/dbus/notifier.hpp"

#include <deque>
#include <map>
#include <optional>

#include "core/notifications/click.hpp"
#include "platform/linux/dbus/async_call.hpp"

namespace brindel::notifications::freedesktop {
namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr gtk::DBusMethod kGetCapabilities{kBusName, kPath, kInterface, "GetCapabilities"};
constexpr gtk::DBusMethod kNotify{kBusName, kPath, kInterface, "Notify"};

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

  ~State() {
    for (guint id : subscriptions) {
      if (connection) g_dbus_connection_signal_unsubscribe(connection, id);
    }
  }

  using Weak = gtk::WeakUserData<State>;

  void subscribe(GDBusConnection* conn) {
    if (connection) return;
    connection = conn;
    auto add = [&](const char* member, GDBusSignalCallback cb) {
      subscriptions.push_back(g_dbus_connection_signal_subscribe(
          conn, kBusName, kInterface, member, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, cb,
          Weak::make(shared_from_this()), &Weak::destroy));
    };
    add("ActionInvoked", &State::on_action_invoked);
    add("NotificationClosed", &State::on_closed);
    add("ActivationToken", &State::on_activation_token);
  }

  static std::shared_ptr<State> lock(gpointer data) { return Weak::lock(data); }

  static void on_activation_token(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar*, GVariant* params, gpointer data) {
    auto self = lock(data);
    if (!self || !g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) return;
    guint32 id = 0;
    const gchar* token = nullptr;
    g_variant_get(params, "(u&s)", &id, &token);
    if (self->identifier_by_id.count(id)) self->token_by_id[id] = token;
  }

  static void on_action_invoked(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar*, GVariant* params, gpointer data) {
    auto self = lock(data);
    if (!self || !g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) return;
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(params, "(u&s)", &id, &action);
    if (std::string_view(action) != "default") return;
    const auto found = self->identifier_by_id.find(id);
    if (found == self->identifier_by_id.end()) return;
    std::string token;
    if (auto t = self->token_by_id.find(id); t != self->token_by_id.end()) token = t->second;
    std::string identifier = found->second;
    try {
      if (self->activate) self->activate(token);
    } catch (...) {
    }
    CLICK_HANDLER.dispatch(std::move(identifier));
  }

  static void on_closed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* params, gpointer data) {
    auto self = lock(data);
    if (!self || !g_variant_is_of_type(params, G_VARIANT_TYPE("(uu)"))) return;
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
  // say whether it reads the body as markup, which page text must never become.
  void authorize(std::function<void(bool markup)> granted) {
    auto self = shared_from_this();
    bus->with_connection([self, granted = std::move(granted)](GDBusConnection* conn) mutable {
      self->subscribe(conn);
      gtk::call_method<State>(conn, self, kGetCapabilities, nullptr, G_VARIANT_TYPE("(as)"),
                              [granted = std::move(granted)](State&, gtk::VariantPtr reply) {
                                if (reply) granted(reads_markup(reply.get()));
                              });
    });
  }

  static bool reads_markup(GVariant* capabilities) {
    g_autoptr(GVariantIter) iter = nullptr;
    g_variant_get(capabilities, "(as)", &iter);
    const gchar* cap = nullptr;
    while (g_variant_iter_next(iter, "&s", &cap)) {
      if (std::string_view(cap) == "body-markup") return true;
    }
    return false;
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
    if (next.markup) {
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
                            [identifier = std::move(next.identifier)](State& self, gtk::VariantPtr reply) {
                              if (reply) {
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
