#include "platform/linux/dbus/notifier.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

#include "core/guard.hpp"
#include "core/i18n.hpp"
#include "core/notifications/allowance.hpp"
#include "core/notifications/click.hpp"
#include "platform/linux/dbus/async_call.hpp"
#include "platform/linux/dbus/notification_service.hpp"
#include "platform/linux/glib/sources.hpp"

namespace brindel::notifications::freedesktop {
namespace {

// While the server keeps Notify calls waiting, later notifications still go out, one each
// kDBusCallTimeoutMs, and the calls stay open for their answers. Up to this many: beyond,
// nothing more is sent until answers come, and notifications wait in the queue, up to
// kMaxQueued. At a notification a second (more than the allowance lets through for long),
// a server stopped for two minutes loses nothing.
constexpr std::size_t kMaxUnanswered = 32;
constexpr std::size_t kMaxQueued = 64;

}  // namespace

struct FreedesktopNotifier::State : std::enable_shared_from_this<State> {
  struct Pending {
    std::string identifier, title, body;
    bool markup = false;
    std::uint64_t seq = 0;  // order of posting: a late answer never undoes a later one's
  };
  struct Posted {
    guint32 id = 0;
    std::uint64_t seq = 0;
  };

  std::shared_ptr<gtk::SessionBus> bus;
  std::string app_name;
  std::string desktop_entry;
  std::function<void(const std::string&)> activate;
  GDBusConnection* connection = nullptr;  // owned by the bus
  std::vector<guint> subscriptions;
  std::map<std::string, Posted> id_by_identifier;
  std::map<guint32, std::string> identifier_by_id;
  std::map<guint32, std::string> token_by_id;
  // One Notify call at a time, so a repeated identifier sees the id its predecessor got
  // and replaces it; a call the server leaves unanswered for kDBusCallTimeoutMs lets the
  // next one go, but is still waited for.
  std::deque<Pending> queue;
  std::uint64_t posted = 0;
  std::optional<std::uint64_t> in_flight;  // the key of the call the queue waits for
  gtk::Source move_on;
  PendingCalls unanswered;

  // Every notify command passes the allowance; the held back come out as summaries.
  NotifyAllowance allowance;
  gtk::Source allowance_tick;
  std::optional<NotifyAllowance::Clock::time_point> tick_armed_for;

  // Ids, tokens and capabilities belong to one server process; when another one takes
  // over, they are all forgotten, and an answer from an earlier epoch is dropped.
  guint owner_watch = 0;
  ServerOwner server;
  std::optional<bool> markup;  // the capabilities of the current owner, once asked
  std::deque<std::function<void(bool markup)>> awaiting_capabilities;
  PendingCalls asking_capabilities;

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
    guarded([&] {
      if (self && self->server.appeared(name_owner)) self->forget_server();
    });
  }

  static void on_owner_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto self = lock(data);
    guarded([&] {
      if (self && self->server.vanished()) self->forget_server();
    });
  }

  void forget_server() {
    id_by_identifier.clear();
    identifier_by_id.clear();
    token_by_id.clear();
    markup.reset();
    // Their answers would name ids of the server that went. The queue goes on with the
    // new one; whoever waits for capabilities asks it.
    unanswered.cancel_all();
    const bool asking = asking_capabilities.size() > 0;
    asking_capabilities.cancel_all();
    if (in_flight) {
      in_flight.reset();
      move_on.stop();
    }
    if (asking) ask_capabilities();
    pump();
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
      if (by_identifier != id_by_identifier.end() && by_identifier->second.id == id) {
        id_by_identifier.erase(by_identifier);
      }
      identifier_by_id.erase(found);
    }
    token_by_id.erase(id);
  }

  // The server answering stands for authorization being granted. Its capabilities also
  // say whether it reads the body as markup, which page text must never become. They are
  // asked once per server process; when nobody owns the service name (or it is not known
  // yet), asking is also what starts a server that the bus can activate. A server that is
  // stopped answers when it goes on: what waits for it waits until then (or until the
  // service name changes hands), as many as the queue holds.
  void authorize(std::function<void(bool markup)> granted) {
    auto self = shared_from_this();
    bus->with_connection([self, granted = std::move(granted)](GDBusConnection* conn) mutable {
      self->subscribe(conn);
      if (self->markup && self->server.known()) {
        granted(*self->markup);
        return;
      }
      self->awaiting_capabilities.push_back(std::move(granted));
      if (self->awaiting_capabilities.size() > kMaxQueued) self->awaiting_capabilities.pop_front();
      self->ask_capabilities();
    });
  }

  void ask_capabilities() {
    if (asking_capabilities.size() > 0 || !connection) return;
    const auto call = asking_capabilities.add();
    const std::uint64_t asked_in = server.epoch();
    gtk::call_method<State>(
        connection, shared_from_this(), kGetCapabilities, nullptr, G_VARIANT_TYPE("(as)"),
        [asked_in, key = call.key](State& self, gtk::VariantPtr reply) {
          self.asking_capabilities.done(key);
          if (self.server.epoch() != asked_in) return;  // the new server is asked already
          auto waiting = std::exchange(self.awaiting_capabilities, {});
          if (!reply) return;  // no server: nothing is authorized
          const bool markup = reads_markup(reply.get());
          self.markup = markup;
          for (auto& granted : waiting) granted(markup);
        },
        gtk::kDBusNoTimeout, call.cancellable);
  }

  void enqueue(Pending pending) {
    pending.seq = ++posted;
    queue.push_back(std::move(pending));
    if (queue.size() > kMaxQueued) {
      // Full: what goes first is a waiting notification the new one would replace anyway,
      // else the oldest.
      const auto& identifier = queue.back().identifier;
      auto replaced = std::find_if(queue.begin(), queue.end() - 1,
                                   [&](const Pending& p) { return p.identifier == identifier; });
      queue.erase(replaced != queue.end() - 1 ? replaced : queue.begin());
    }
    pump();
  }

  void pump() {
    if (in_flight || queue.empty() || !connection || unanswered.size() >= kMaxUnanswered) return;
    Pending next = std::move(queue.front());
    queue.pop_front();

    guint32 replaces = 0;
    if (auto found = id_by_identifier.find(next.identifier); found != id_by_identifier.end()) {
      replaces = found->second.id;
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
    // The label a server may show on the notification's button.
    g_variant_builder_add(&actions, "s", i18n::tr("Open"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string("message-new-instant"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(desktop_entry.c_str()));
    GVariant* args = g_variant_new("(susssasa{sv}i)", app_name.c_str(), replaces, desktop_entry.c_str(),
                                   next.title.c_str(), body.c_str(), &actions, &hints, -1);

    const auto call = unanswered.add();
    in_flight = call.key;
    std::weak_ptr<State> weak = shared_from_this();
    move_on.once(std::chrono::milliseconds(gtk::kDBusCallTimeoutMs), [weak, key = call.key] {
      auto self = weak.lock();
      if (!self || self->in_flight != key) return;
      self->in_flight.reset();
      self->pump();
    });
    gtk::call_method<State>(
        connection, shared_from_this(), kNotify, args, G_VARIANT_TYPE("(u)"),
        [identifier = std::move(next.identifier), seq = next.seq, replaces, key = call.key,
         sent_in = server.epoch()](State& self, gtk::VariantPtr reply) {
          self.unanswered.done(key);
          if (reply && self.server.epoch() == sent_in) {
            guint32 id = 0;
            g_variant_get(reply.get(), "(u)", &id);
            self.remember(identifier, id, seq, replaces);
          }
          if (self.in_flight == key) {
            self.in_flight.reset();
            self.move_on.stop();
          }
          self.pump();
        },
        gtk::kDBusNoTimeout, call.cancellable);
  }

  // The server gave the notification posted `seq`-th, under `identifier`, the id `id`; it
  // was sent to replace `replaces` (0: none).
  void remember(const std::string& identifier, guint32 id, std::uint64_t seq, guint32 replaces) {
    // What it replaced is no longer on the desktop, unless the server kept the id for it.
    if (replaces != 0 && replaces != id) {
      if (auto old = identifier_by_id.find(replaces); old != identifier_by_id.end() && old->second == identifier) {
        identifier_by_id.erase(old);
        token_by_id.erase(replaces);
      }
    }
    identifier_by_id[id] = identifier;
    // The next one under this identifier replaces the latest posted that has an id; an answer
    // that comes after a later one's (the server was stopped for a while) only adds a route.
    auto& latest = id_by_identifier[identifier];
    if (latest.seq <= seq) latest = Posted{id, seq};
  }

  void post(Notification n) {
    Pending pending{request_identifier(n.tag), std::move(n.title), std::move(n.body), false, 0};
    std::weak_ptr<State> weak = shared_from_this();
    authorize([weak, pending = std::move(pending)](bool markup) mutable {
      auto self = weak.lock();
      if (!self) return;
      pending.markup = markup;
      self->enqueue(std::move(pending));
    });
  }

  void offer(Notification n) {
    if (auto shown = allowance.offer(std::move(n), NotifyAllowance::Clock::now())) post(std::move(*shown));
    arm_allowance();
  }

  void arm_allowance() {
    const auto due = allowance.due();
    if (due == tick_armed_for) return;
    tick_armed_for = due;
    if (!due) {
      allowance_tick.stop();
      return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - NotifyAllowance::Clock::now());
    std::weak_ptr<State> weak = shared_from_this();
    allowance_tick.once(wait, [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->tick_armed_for.reset();
      if (auto shown = self->allowance.tick(NotifyAllowance::Clock::now())) self->post(std::move(*shown));
      self->arm_allowance();
    });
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
  state_->offer(Notification{std::move(title), std::move(body), std::move(tag)});
}

}  // namespace brindel::notifications::freedesktop
