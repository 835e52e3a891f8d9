// The bare engine for the side-by-side benchmark: one GTK window, one WebKit web view, the
// shell's three scripts injected the way the shell injects them (top frame only, document
// start, in order), and nothing else of the shell.
//
//   bare-window --url URL [--scripts DIR] [--acceleration default|never|always]
//
// Without --scripts the page gets nothing injected, which separates the scripts' own cost.
// The DMA-BUF renderer is chosen by the environment (WEBKIT_DISABLE_DMABUF_RENDERER=1),
// as for any WebKitGTK program. Runs until the window is closed or the process is ended.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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
  std::fprintf(stderr, "usage: bare-window --url URL [--scripts DIR] [--acceleration default|never|always]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scripts_dir, url, acceleration = "default";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--scripts") scripts_dir = argv[i + 1];
    else if (key == "--url") url = argv[i + 1];
    else if (key == "--acceleration") acceleration = argv[i + 1];
    else return usage();
  }
  if (url.empty()) return usage();
  if (acceleration != "default" && acceleration != "never" && acceleration != "always") return usage();
  gtk_init(&argc, &argv);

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
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(manager));
  g_object_unref(manager);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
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
