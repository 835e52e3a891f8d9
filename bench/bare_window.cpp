// The bare engine for the side-by-side benchmark: one GTK window, one WebKit web view, the
// shell's three scripts injected the way the shell injects them (top frame only, document
// start, in order), and nothing else of the shell.
//
//   bare-window --url URL [--scripts DIR] [--acceleration default|never|always]
//               [--cache-model viewer|document|browser] [--page-cache on|off]
//               [--web-memory LIMIT_MB:CONSERVATIVE:STRICT:POLL_S]
//               [--network-memory LIMIT_MB:CONSERVATIVE:STRICT:POLL_S]
//               [--sandbox on|off] [--spelling on|off] [--website-data on|off|ephemeral]
//
// Without --scripts the page gets nothing injected, which separates the scripts' own cost.
// The other options are the engine's memory levers, one at a time: its cache model, the
// back/forward page cache, and the memory-pressure settings of the web and the network
// process (an empty field keeps the engine's default for it); and what the shell's engine
// context adds to a bare one, one at a time: the bubblewrap sandbox of the web processes,
// spell checking (en_US), and website data kept in folders of its own with cookies in SQLite
// (or, "ephemeral", in memory only: no HTTP disk cache at all, to see what writing it costs).
// The DMA-BUF renderer is chosen by the environment (WEBKIT_DISABLE_DMABUF_RENDERER=1),
// as for any WebKitGTK program. Runs until the window is closed or the process is ended.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: bare-window --url URL [--scripts DIR] [--acceleration default|never|always]\n"
               "                   [--cache-model viewer|document|browser] [--page-cache on|off]\n"
               "                   [--web-memory LIMIT_MB:CONSERVATIVE:STRICT:POLL_S]\n"
               "                   [--network-memory LIMIT_MB:CONSERVATIVE:STRICT:POLL_S]\n"
               "                   [--sandbox on|off] [--spelling on|off] [--website-data on|off|ephemeral]\n");
  return 2;
}

// "LIMIT_MB:CONSERVATIVE:STRICT:POLL_S", each field optional; null when malformed.
WebKitMemoryPressureSettings* memory_settings(const std::string& text) {
  std::vector<std::string> fields;
  std::stringstream in(text);
  for (std::string field; std::getline(in, field, ':');) fields.push_back(field);
  if (fields.empty() || fields.size() > 4) return nullptr;
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  try {
    if (fields.size() > 0 && !fields[0].empty())
      webkit_memory_pressure_settings_set_memory_limit(settings, static_cast<guint>(std::stoul(fields[0])));
    if (fields.size() > 1 && !fields[1].empty())
      webkit_memory_pressure_settings_set_conservative_threshold(settings, std::stod(fields[1]));
    if (fields.size() > 2 && !fields[2].empty())
      webkit_memory_pressure_settings_set_strict_threshold(settings, std::stod(fields[2]));
    if (fields.size() > 3 && !fields[3].empty())
      webkit_memory_pressure_settings_set_poll_interval(settings, std::stod(fields[3]));
  } catch (const std::exception&) {
    webkit_memory_pressure_settings_free(settings);
    return nullptr;
  }
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scripts_dir, url, acceleration = "default", cache_model, page_cache, web_memory, network_memory;
  std::string sandbox = "off", spelling = "off", website_data = "off";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--scripts") scripts_dir = argv[i + 1];
    else if (key == "--url") url = argv[i + 1];
    else if (key == "--acceleration") acceleration = argv[i + 1];
    else if (key == "--cache-model") cache_model = argv[i + 1];
    else if (key == "--page-cache") page_cache = argv[i + 1];
    else if (key == "--web-memory") web_memory = argv[i + 1];
    else if (key == "--network-memory") network_memory = argv[i + 1];
    else if (key == "--sandbox") sandbox = argv[i + 1];
    else if (key == "--spelling") spelling = argv[i + 1];
    else if (key == "--website-data") website_data = argv[i + 1];
    else return usage();
  }
  if (url.empty()) return usage();
  if (acceleration != "default" && acceleration != "never" && acceleration != "always") return usage();
  if (!cache_model.empty() && cache_model != "viewer" && cache_model != "document" && cache_model != "browser")
    return usage();
  if (!page_cache.empty() && page_cache != "on" && page_cache != "off") return usage();
  for (const std::string* flag : {&sandbox, &spelling, &website_data})
    if (*flag != "on" && *flag != "off" && (flag != &website_data || *flag != "ephemeral")) return usage();
  gtk_init(&argc, &argv);

  // The network process reads its settings when the first context starts it.
  if (!network_memory.empty()) {
    WebKitMemoryPressureSettings* settings = memory_settings(network_memory);
    if (!settings) return usage();
    webkit_website_data_manager_set_memory_pressure_settings(settings);
    webkit_memory_pressure_settings_free(settings);
  }
  WebKitMemoryPressureSettings* web_settings = nullptr;
  if (!web_memory.empty() && !(web_settings = memory_settings(web_memory))) return usage();
  WebKitWebsiteDataManager* data_manager = nullptr;
  if (website_data == "ephemeral") data_manager = webkit_website_data_manager_new_ephemeral();
  if (website_data == "on") {
    // As the shell keeps it: folders of its own under the user's data and cache folders.
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), "bare-window", nullptr);
    gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), "bare-window", nullptr);
    g_mkdir_with_parents(data_dir, 0700);
    g_mkdir_with_parents(cache_dir, 0700);
    data_manager = webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir,
                                                   nullptr);
    gchar* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data_manager), cookies,
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_free(cookies);
    g_free(cache_dir);
    g_free(data_dir);
  }
  WebKitWebContext* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings",
                                                              web_settings, "website-data-manager", data_manager,
                                                              nullptr));
  if (data_manager) g_object_unref(data_manager);
  if (web_settings) webkit_memory_pressure_settings_free(web_settings);
  if (sandbox == "on") webkit_web_context_set_sandbox_enabled(context, TRUE);
  if (spelling == "on") {
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    const gchar* const languages[] = {"en_US", nullptr};
    webkit_web_context_set_spell_checking_languages(context, languages);
  }
  if (cache_model == "viewer") webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  if (cache_model == "document") webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  if (cache_model == "browser") webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  for (const char* name : {"globals", "attachments", "integration"}) {
    if (scripts_dir.empty()) break;
    std::string text;
    if (!read_file(scripts_dir + "/" + name + ".js", text)) {
      std::fprintf(stderr, "cannot read %s/%s.js\n", scripts_dir.c_str(), name);
      return 2;
    }
    WebKitUserScript* script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);  // the shell's own size
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  g_object_unref(context);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  if (!page_cache.empty()) webkit_settings_set_enable_page_cache(settings, page_cache == "on");
  if (acceleration == "never") {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  } else if (acceleration == "always") {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, url.c_str());
  gtk_main();
  return 0;
}
