// Features of the main window attached to a bare GTK window and web view, without the rest
// of the shell: the page's recovery with its bar, and the page's dialogs with their
// allowance. Runs under Xvfb with its own session bus.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/page_bar.hpp"
#include "platform/linux/page_dialogs.hpp"
#include "platform/linux/page_recovery.hpp"
#include "platform/linux/user_input.hpp"
#include "pump.hpp"

namespace {

using namespace std::chrono_literals;
using brindel::gtk::PageBar;
using brindel::gtk::PageDialogs;
using brindel::gtk::PageRecovery;
using brindel::gtk::UserInput;
using brindel::gtk::WindowParts;

using brindel::test::pump_until;

// A port nothing listens on: the kernel's pick, given back at once.
guint16 unused_port() {
  // Gives 0 when no port could be had, which the caller has to check.
  g_autoptr(GSocketListener) listener = g_socket_listener_new();
  const guint16 port = g_socket_listener_add_any_inet_port(listener, nullptr, nullptr);
  g_socket_listener_close(listener);
  return port;
}

// Answers every request on 127.0.0.1:`port` with `body`, each connection on a thread of its
// own: the engine may open one before it has a request to send.
class PageServer {
 public:
  PageServer(guint16 port, std::string body) : body_(std::move(body)) {
    // At most four connections are served at the same time; one that is opened early and stays
    // silent holds one of these threads.
    service_ = g_threaded_socket_service_new(4);
    g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    g_autoptr(GSocketAddress) address = g_inet_socket_address_new(loopback, port);
    // A constructor cannot return a failure, so the result is kept for the test to assert through
    // listening().
    listening_ = g_socket_listener_add_address(G_SOCKET_LISTENER(service_), address, G_SOCKET_TYPE_STREAM,
                                               G_SOCKET_PROTOCOL_TCP, nullptr, nullptr, nullptr) != FALSE;
    g_signal_connect(service_, "run", G_CALLBACK(on_run), this);
    g_socket_service_start(service_);
  }
  ~PageServer() {
    // Stops accepting before the listening socket is closed and the service is released.
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
  }
  bool listening() const { return listening_; }

 private:
  // Runs on a thread of the service, not on the main one. It only reads body_, which does not
  // change after construction, so no lock is needed.
  static gboolean on_run(GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    auto* self = static_cast<PageServer*>(data);
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    std::string request;
    char buffer[1024];
    // TCP may split the request anywhere, even inside the blank line, so the search covers all
    // that has arrived so far. A request body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const gssize got = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
      // Zero is the end of the stream and a negative value an error; the response is attempted in
      // both cases.
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    // The length counts the bytes of the body, and "Connection: close" tells the engine not to
    // reuse a connection that is closed right after the answer.
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                 std::to_string(self->body_.size()) + "\r\nConnection: close\r\n\r\n" + self->body_;
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    g_output_stream_write_all(out, response.data(), response.size(), nullptr, nullptr, nullptr);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
  }

  std::string body_;
  GSocketService* service_ = nullptr;
  bool listening_ = false;
};

// A window and a web view as the shell builds them, with the slot above the page, and the
// features under test attached in the shell's order.
struct BareWindow {
  // Builds the widgets first, then fills parts, then hands parts to the features. The start
  // address is stored before all that, so it is in place when they receive the spec.
  explicit BareWindow(std::string start_url) {
    spec.start_url = std::move(start_url);
    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(window, 800, 600);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* slot = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    web_view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_box_pack_start(GTK_BOX(box), slot, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(web_view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    parts.window = window;
    parts.web_view = web_view;
    parts.top_slot = GTK_BOX(slot);
    // Points into this object, which stays where it is: the destructor and the unique_ptr members
    // leave it neither copyable nor movable.
    parts.spec = &spec;
    parts.attached = attached;
    // The order follows the references: dialogs takes input, and recovery takes both bar and
    // dialogs.
    input = std::make_unique<UserInput>(parts);
    bar = std::make_unique<PageBar>(parts);
    dialogs = std::make_unique<PageDialogs>(parts, *input);
    recovery = std::make_unique<PageRecovery>(parts, *bar, *dialogs);
    gtk_widget_show_all(GTK_WIDGET(window));
  }
  ~BareWindow() {
    // Features go in the reverse of the order they were built, so none is left holding a reference
    // to one already destroyed. The window goes last, because they were built on its widgets.
    attached.reset();
    recovery.reset();
    dialogs.reset();
    bar.reset();
    input.reset();
    // GTK itself holds a reference to a toplevel window, so it has to be destroyed explicitly; the
    // widgets inside go with it.
    gtk_widget_destroy(GTK_WIDGET(window));
  }
  std::string title() const {
    // The title is null until a page has given one, and reads as empty here.
    const gchar* title = webkit_web_view_get_title(web_view);
    return title ? title : "";
  }

  brindel::platform::WindowSpec spec;
  GtkWindow* window = nullptr;
  WebKitWebView* web_view = nullptr;
  std::shared_ptr<const bool> attached = std::make_shared<const bool>(true);
  WindowParts parts;
  std::unique_ptr<UserInput> input;
  std::unique_ptr<PageBar> bar;
  std::unique_ptr<PageDialogs> dialogs;
  std::unique_ptr<PageRecovery> recovery;
};

// The dialogs are found among all toplevel windows of the process, and hidden ones are left out.
// Copying them into a vector lets the caller answer them without walking a list that this changes.
std::vector<GtkDialog*> shown_page_dialogs() {
  std::vector<GtkDialog*> found;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      found.push_back(GTK_DIALOG(item->data));
    }
  }
  // Frees the list alone; the windows in it are not owned by the caller.
  g_list_free(toplevels);
  return found;
}

TEST(WindowFeatures, ARefusedAppPageIsToldInTheBarAndComesBackOnceTheServerIsUp) {
  const guint16 port = unused_port();
  ASSERT_NE(port, 0);
  const std::string start = "http://127.0.0.1:" + std::to_string(port) + "/app";
  BareWindow bare(start);
  // The only load the test asks for. Nothing listens on the port yet, so it is refused, and
  // whatever reaches the server later must be a retry by the recovery.
  webkit_web_view_load_uri(bare.web_view, start.c_str());
  ASSERT_TRUE(pump_until([&] { return bare.bar->text().find("Connection refused") != std::string::npos; }))
      << "the bar says: " << bare.bar->text();
  EXPECT_NE(bare.bar->text().find("Brindel cannot reach the chat."), std::string::npos) << bare.bar->text();
  // The second failure in a row waits a second, and the bar counts it down.
  ASSERT_TRUE(pump_until([&] { return bare.bar->text().find("Trying again in") != std::string::npos; }))
      << bare.bar->text();

  // Takes the same port only once the countdown has been seen, so the failures before it are
  // certain.
  PageServer server(port, "<title>back</title><p>the chat</p>");
  ASSERT_TRUE(server.listening());
  ASSERT_TRUE(pump_until([&] { return bare.title() == "back"; })) << "no retry reached the server";
  // Waited for separately, since the bar need not hide in the same turn of the main loop that
  // brings the title.
  ASSERT_TRUE(pump_until([&] { return !bare.bar->shown(); })) << "the bar stays: " << bare.bar->text();
}

TEST(WindowFeatures, AnAlertLoopShowsTwoDialogsAndAnswersTheRestAtOnce) {
  BareWindow bare("http://127.0.0.1:1/app");
  // The markup is handed over directly, so no server is needed; the base address gives the page
  // the same origin as the start address. Each alert holds up the script, so the title becomes
  // "done" only after all 50 have returned: two answered below, 48 without a dialog.
  webkit_web_view_load_html(bare.web_view,
                            "<script>for (let i = 0; i < 50; i++) alert('round ' + i);"
                            "document.title = 'done';</script>",
                            "http://127.0.0.1:1/");
  int answered = 0;
  while (bare.title() != "done") {
    // Waits for either outcome, as the last alerts may pass without a dialog. Each wait has its
    // own limit of 20 seconds.
    ASSERT_TRUE(pump_until([&] { return !shown_page_dialogs().empty() || bare.title() == "done"; }))
        << "neither a dialog nor the end of the loop";
    for (GtkDialog* dialog : shown_page_dialogs()) {
      gtk_dialog_response(dialog, GTK_RESPONSE_OK);
      ++answered;
    }
    // Checked within the loop, so a third dialog ends the test at once instead of after all 50
    // rounds.
    ASSERT_LE(answered, 2) << "a third dialog in a row was shown";
  }
  // The check in the loop sets only the upper bound; this one also fails if fewer than two dialogs
  // were shown.
  EXPECT_EQ(answered, 2);
  EXPECT_FALSE(bare.dialogs->open());
  EXPECT_FALSE(bare.bar->shown()) << "a page waiting on its dialogs is not hung";
}

}  // namespace

int main(int argc, char** argv) {
  // GTK and GoogleTest each take their own options out of argc and argv. GTK comes first because
  // the tests create widgets, which needs an open display.
  gtk_init(&argc, &argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
