// Runs one JavaScript test file inside a page, in real WebKitGTK, with the scripts injected
// exactly as the shell injects them: the three of the top frame (document start, in order)
// and the one of every frame.
//
//   web-harness --scripts DIR --url URL --lib lib.js --test file.test.js
//               --version V --app-origin O --backend-origin O [--order reverse] [--timeout SECONDS]
//
// The test body runs as an async function; it receives the script texts as `scripts` and
// the build settings the scripts were made with as `settings` ({version, appOrigin,
// backendOrigin, order}), and resolves to {passed, failed, log}. A test may ask the harness
// to move window focus away and back, and for the titles the web view reported (a script
// message handler of the harness only; the shell has none). Script dialogs are answered at
// once as the engine's defaults (confirm false, prompt null) and recorded, for the dialogs
// action to return.
// Prints "N passed, N failed"; exits 0 only when something passed and nothing failed.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

struct Harness {
  std::string scripts_dir, url, lib_path, test_path;
  std::string version, app_origin, backend_origin, order;
  int timeout_seconds = 60;
  GtkWidget* window = nullptr;
  GtkWidget* sink = nullptr;  // takes the focus when a test moves it away
  WebKitWebView* view = nullptr;
  bool started = false;
  int exit_code = 2;
  // Every title the web view reported, as the shell's title handler would see them.
  nlohmann::json reported_titles = nlohmann::json::array();
  // The message of every script dialog that reached the web view.
  nlohmann::json dialogs = nlohmann::json::array();
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << path << "\n";
    std::exit(2);
  }
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void finish(Harness* h, int code) {
  h->exit_code = code;
  gtk_main_quit();
}

void on_result(GObject* source, GAsyncResult* result, gpointer data) {
  auto* h = static_cast<Harness*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    std::cout << "test file failed to run: " << (error ? error->message : "unknown error") << "\n0 passed, 1 failed\n";
    g_clear_error(&error);
    finish(h, 1);
    return;
  }
  gchar* json_text = jsc_value_to_json(value, 0);
  g_object_unref(value);
  const auto parsed = nlohmann::json::parse(json_text ? json_text : "null", nullptr, false);
  g_free(json_text);
  if (!parsed.is_object()) {
    std::cout << "test file returned no results\n0 passed, 1 failed\n";
    finish(h, 1);
    return;
  }
  for (const auto& line : parsed.value("log", nlohmann::json::array())) std::cout << line.get<std::string>() << "\n";
  const int passed = parsed.value("passed", 0);
  const int failed = parsed.value("failed", 0);
  std::cout << passed << " passed, " << failed << " failed\n";
  finish(h, failed == 0 && passed > 0 ? 0 : 1);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* h = static_cast<Harness*>(data);
  if (event != WEBKIT_LOAD_FINISHED || h->started) return;
  h->started = true;
  const std::string body = read_file(h->lib_path) + "\n" + read_file(h->test_path) + "\nreturn await __runTests();\n";
  GVariantBuilder scripts;
  g_variant_builder_init(&scripts, G_VARIANT_TYPE("a{sv}"));
  for (const char* name : {"globals", "attachments", "integration", "frames"}) {
    const std::string text = read_file(h->scripts_dir + "/" + name + ".js");
    g_variant_builder_add(&scripts, "{sv}", name, g_variant_new_string(text.c_str()));
  }
  GVariantBuilder settings;
  g_variant_builder_init(&settings, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&settings, "{sv}", "version", g_variant_new_string(h->version.c_str()));
  g_variant_builder_add(&settings, "{sv}", "appOrigin", g_variant_new_string(h->app_origin.c_str()));
  g_variant_builder_add(&settings, "{sv}", "backendOrigin", g_variant_new_string(h->backend_origin.c_str()));
  g_variant_builder_add(&settings, "{sv}", "order", g_variant_new_string(h->order.c_str()));
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "scripts", g_variant_builder_end(&scripts));
  g_variant_builder_add(&args, "{sv}", "settings", g_variant_builder_end(&settings));
  webkit_web_view_call_async_javascript_function(view, body.c_str(), static_cast<gssize>(body.size()),
                                                 g_variant_builder_end(&args), nullptr, h->test_path.c_str(),
                                                 nullptr, on_result, h);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* h = static_cast<Harness*>(data);
  gchar* text = jsc_value_to_string(value);
  const std::string action = text ? text : "";
  g_free(text);
  if (action == "blur") {
    gtk_window_present(GTK_WINDOW(h->sink));
  } else if (action == "focus") {
    gtk_window_present(GTK_WINDOW(h->window));
  }
  // The reply is made in the context the message arrived in: a context of its own per
  // message (a new VM each time) crashes now and then while the reply is serialized.
  JSCContext* context = jsc_value_get_context(value);
  if (action == "titles" || action == "dialogs") {
    // What was reported since the last ask, as a JSON array text.
    nlohmann::json& list = action == "titles" ? h->reported_titles : h->dialogs;
    const std::string reported = list.dump();
    list = nlohmann::json::array();
    g_autoptr(JSCValue) answer = jsc_value_new_string(context, reported.c_str());
    webkit_script_message_reply_return_value(reply, answer);
    return TRUE;
  }
  // The page waits for the focus change itself (document.hasFocus()).
  g_autoptr(JSCValue) ok = jsc_value_new_boolean(context, TRUE);
  webkit_script_message_reply_return_value(reply, ok);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  Harness h;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--scripts") h.scripts_dir = value;
    else if (key == "--url") h.url = value;
    else if (key == "--lib") h.lib_path = value;
    else if (key == "--test") h.test_path = value;
    else if (key == "--timeout") h.timeout_seconds = std::stoi(value);
    else if (key == "--version") h.version = value;
    else if (key == "--app-origin") h.app_origin = value;
    else if (key == "--backend-origin") h.backend_origin = value;
    else if (key == "--order") h.order = value;
  }
  if (h.scripts_dir.empty() || h.url.empty() || h.lib_path.empty() || h.test_path.empty() || h.version.empty() ||
      h.app_origin.empty() || h.backend_origin.empty()) {
    std::cerr << "usage: web-harness --scripts DIR --url URL --lib FILE --test FILE --version V --app-origin O"
                 " --backend-origin O [--order reverse] [--timeout S]\n";
    return 2;
  }
  gtk_init(&argc, &argv);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  for (const char* name : {"globals", "attachments", "integration"}) {
    const std::string text = read_file(h.scripts_dir + "/" + name + ".js");
    WebKitUserScript* script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  {
    const std::string text = read_file(h.scripts_dir + "/frames.js");
    WebKitUserScript* script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  g_signal_connect(manager, "script-message-with-reply-received::brindelHarness", G_CALLBACK(on_message), &h);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "brindelHarness", nullptr);

  h.sink = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(h.sink), "focus sink");
  gtk_window_set_default_size(GTK_WINDOW(h.sink), 100, 100);
  gtk_window_move(GTK_WINDOW(h.sink), 1300, 0);
  gtk_widget_show_all(h.sink);

  h.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(h.window), 1200, 800);
  h.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(manager));
  g_object_unref(manager);
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(h.view), TRUE);
  gtk_container_add(GTK_CONTAINER(h.window), GTK_WIDGET(h.view));
  g_signal_connect(h.view, "load-changed", G_CALLBACK(on_load_changed), &h);
  g_signal_connect(h.view, "notify::title", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer data) {
                     const gchar* title = webkit_web_view_get_title(view);
                     static_cast<Harness*>(data)->reported_titles.push_back(title ? title : "");
                   }),
                   &h);
  g_signal_connect(h.view, "script-dialog", G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) -> gboolean {
                     const gchar* message = webkit_script_dialog_get_message(dialog);
                     static_cast<Harness*>(data)->dialogs.push_back(message ? message : "");
                     return TRUE;
                   }),
                   &h);
  // Popups stay closed: a test sees window.open's result, nothing else opens.
  g_signal_connect(h.view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  gtk_widget_show_all(h.window);
  gtk_window_present(GTK_WINDOW(h.window));
  webkit_web_view_load_uri(h.view, h.url.c_str());

  g_timeout_add_seconds(
      static_cast<guint>(h.timeout_seconds),
      [](gpointer data) -> gboolean {
        std::cout << "timed out\n0 passed, 1 failed\n";
        finish(static_cast<Harness*>(data), 1);
        return G_SOURCE_REMOVE;
      },
      &h);
  gtk_main();
  std::cout.flush();
  return h.exit_code;
}
