// The page's dialogs, shown in the shell's own windows so that its keys work over them:
// Ctrl+Q quits and F5 reloads whatever the page has open. Script dialogs cannot loop (the
// core's allowance answers a run of them at once), and the print dialog opens only on
// the user's click or key, one at a time. Dialogs of frames of another origin never
// arrive here: the script every frame runs answers them.
#include <gtk/gtkunixprint.h>

#include <string>

#include "core/guard.hpp"
#include "core/url/url.hpp"
#include "platform/linux/main_window.hpp"

namespace brindel::gtk {
namespace {

// Enough for any message meant to be read; a longer one would push the buttons off the
// screen.
constexpr glong kMaxMessageChars = 2000;

std::string readable_message(const gchar* message) {
  if (!message) return {};
  if (g_utf8_strlen(message, -1) <= kMaxMessageChars) return message;
  g_autofree gchar* cut = g_utf8_substring(message, 0, kMaxMessageChars);
  return std::string(cut) + "…";
}

// Keys the shell keeps for itself over a dialog of the page.
bool shell_key(const GdkEventKey* event) {
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  const guint key = gdk_keyval_to_lower(event->keyval);
  if (mods == GDK_CONTROL_MASK && (key == GDK_KEY_q || key == GDK_KEY_w || key == GDK_KEY_r || key == GDK_KEY_F5)) {
    return true;
  }
  return (mods == 0 && key == GDK_KEY_F5) || (mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && key == GDK_KEY_r);
}

}  // namespace

void GtkMainWindow::connect_dialog_handlers() {
  connect(web_view_, "script-dialog", G_CALLBACK(on_script_dialog));
  connect(web_view_, "print", G_CALLBACK(on_print));
  connect(web_view_, "button-press-event", G_CALLBACK(on_button_press));
}

gboolean GtkMainWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const bool shown = guarded(false, [&] {
    // A reload the user asked for waits behind the page's script, which asks for dialogs
    // instead of letting the reload start: a loop.
    if (self->reload_pending_ && type != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) self->restart_page_soon();
    if (self->window_ && self->script_dialogs_.request(dialogs::Clock::now()) == dialogs::Decision::Show) {
      const bool opened = guarded(false, [&] {
        self->show_script_dialog(dialog);
        return true;
      });
      if (opened) return true;
      // Answered below after all: the allowance must not wait for a dialog that never came.
      self->script_dialogs_.answered(dialogs::Clock::now());
    }
    return false;
  });
  if (shown) return TRUE;
  // Answered at once; the engine closes the dialog when this returns. Leaving the page is
  // never in the page's way.
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  return TRUE;
}

void GtkMainWindow::show_script_dialog(WebKitScriptDialog* dialog) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const bool leave = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
  // Named after the page the user sees: dialogs of other origins' frames never get here.
  std::string who = "This page";
  if (const auto shown = url::parse(current_uri()); shown && shown->host()) who = shown->host_with_port();
  const std::string heading = leave ? "Leave this page?" : who + " says";
  GtkWidget* box = gtk_message_dialog_new(window_, GTK_DIALOG_MODAL,
                                          type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                          GTK_BUTTONS_NONE, "%s", heading.c_str());
  gtk_window_set_title(GTK_WINDOW(box), heading.c_str());
  const std::string message =
      leave ? std::string("Changes you made may not be saved.") : readable_message(webkit_script_dialog_get_message(dialog));
  if (!message.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", message.c_str());
  if (type == WEBKIT_SCRIPT_DIALOG_ALERT) {
    gtk_dialog_add_button(GTK_DIALOG(box), "OK", GTK_RESPONSE_OK);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(box), leave ? "Stay" : "Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), leave ? "Leave" : "OK", GTK_RESPONSE_OK);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  script_dialog_entry_ = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    script_dialog_entry_ = gtk_entry_new();
    const gchar* initial = webkit_script_dialog_prompt_get_default_text(dialog);
    gtk_entry_set_text(GTK_ENTRY(script_dialog_entry_), initial ? initial : "");
    gtk_entry_set_activates_default(GTK_ENTRY(script_dialog_entry_), TRUE);
    gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))),
                      script_dialog_entry_);
  }
  g_signal_connect(box, "response", G_CALLBACK(on_script_dialog_response), this);
  g_signal_connect(box, "key-press-event", G_CALLBACK(on_dialog_key), this);
  script_dialog_.reset(webkit_script_dialog_ref(dialog));
  script_dialog_widget_ = box;
  gtk_widget_show_all(box);
}

void GtkMainWindow::on_script_dialog_response(GtkDialog*, gint response, gpointer data) {
  static_cast<GtkMainWindow*>(data)->finish_script_dialog(response);
}

void GtkMainWindow::finish_script_dialog(gint response) noexcept {
  if (!script_dialog_) return;
  const auto dialog = std::move(script_dialog_);
  const bool ok = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(dialog.get())) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog.get(), ok);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Cancelled, a prompt gives null: no text set.
      if (ok && script_dialog_entry_) {
        webkit_script_dialog_prompt_set_text(dialog.get(), gtk_entry_get_text(GTK_ENTRY(script_dialog_entry_)));
      }
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
  }
  webkit_script_dialog_close(dialog.get());
  script_dialog_entry_ = nullptr;
  if (GtkWidget* widget = std::exchange(script_dialog_widget_, nullptr)) gtk_widget_destroy(widget);
  script_dialogs_.answered(dialogs::Clock::now());
}

gboolean GtkMainWindow::on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  guarded([&] {
    if (self->window_ && !self->script_dialog_ &&
        self->print_.request(dialogs::Clock::now()) == dialogs::Decision::Show) {
      self->run_print_dialog(operation);
    }
  });
  return TRUE;  // never the engine's own dialog, which no key of the shell reaches
}

// Runs until the dialog is answered, as the engine's own does: the page's print() waits
// for it, so a page that prepares itself for printing is printed as it prepared itself.
void GtkMainWindow::run_print_dialog(WebKitPrintOperation* operation) {
  struct Closed {
    GtkMainWindow& self;
    ~Closed() { self.print_.closed(); }
  } closed{*this};
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, window_);
  g_object_ref_sink(dialog);
  GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_print_unix_dialog_set_manual_capabilities(
      print, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                                               GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
                                               GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                               GTK_PRINT_CAPABILITY_SCALE));
  // The file backend needs settings to start from.
  GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation);
  g_autoptr(GtkPrintSettings) fresh = settings ? nullptr : gtk_print_settings_new();
  gtk_print_unix_dialog_set_settings(print, settings ? settings : fresh);
  if (GtkPageSetup* setup = webkit_print_operation_get_page_setup(operation)) {
    gtk_print_unix_dialog_set_page_setup(print, setup);
  }
  gtk_print_unix_dialog_set_embed_page_setup(print, TRUE);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(on_dialog_key), this);
  print_dialog_ = dialog;
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  print_dialog_ = nullptr;
  if (response == GTK_RESPONSE_OK && web_view_) {
    g_autoptr(GtkPrintSettings) chosen = gtk_print_unix_dialog_get_settings(print);
    webkit_print_operation_set_print_settings(operation, chosen);
    webkit_print_operation_set_page_setup(operation, gtk_print_unix_dialog_get_page_setup(print));
    webkit_print_operation_print(operation);
  }
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
}

bool GtkMainWindow::close_dialogs() noexcept {
  bool open = false;
  if (script_dialog_) {
    finish_script_dialog(GTK_RESPONSE_CANCEL);
    open = true;
  }
  if (print_dialog_) {
    gtk_dialog_response(GTK_DIALOG(print_dialog_), GTK_RESPONSE_CANCEL);
    open = true;
  }
  return open;
}

gboolean GtkMainWindow::on_dialog_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  if (!shell_key(event)) return FALSE;  // the dialog's own
  static_cast<GtkMainWindow*>(data)->close_dialogs();
  return on_key(widget, event, data);
}

gboolean GtkMainWindow::on_button_press(GtkWidget*, GdkEventButton*, gpointer data) {
  guarded([&] { static_cast<GtkMainWindow*>(data)->note_user_activation(nullptr); });
  return FALSE;
}

void GtkMainWindow::note_user_activation(const GdkEventKey* key) {
  // As in browsers, Escape and a modifier alone are no request of the user's.
  if (key && (key->is_modifier || key->keyval == GDK_KEY_Escape)) return;
  print_.user_input(dialogs::Clock::now());
}

}  // namespace brindel::gtk
