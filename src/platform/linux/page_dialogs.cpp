#include "platform/linux/page_dialogs.hpp"

#include <gtk/gtkunixprint.h>

#include <string>

#include "core/guard.hpp"
#include "core/page_dialog.hpp"
#include "platform/linux/key_press.hpp"

namespace brindel::gtk {
namespace {

dialogs::ScriptDialog kind_of(WebKitScriptDialogType type) {
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return dialogs::ScriptDialog::Alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return dialogs::ScriptDialog::Confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return dialogs::ScriptDialog::Prompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      return dialogs::ScriptDialog::LeavePage;
  }
  return dialogs::ScriptDialog::Alert;
}

}  // namespace

PageDialogs::PageDialogs(WindowParts& parts, UserInput& input) : parts_(parts) {
  connections_.connect(parts_.web_view, "script-dialog", G_CALLBACK(on_script_dialog), this);
  connections_.connect(parts_.web_view, "print", G_CALLBACK(on_print), this);
  connections_.connect(parts_.web_view, "load-changed", G_CALLBACK(on_load_changed), this);
  input.listen([this](const Press& press) {
    if (press.reaches_page) print_.user_input(dialogs::Clock::now());
  });
}

PageDialogs::~PageDialogs() {
  observer_ = nullptr;
  close();
}

gboolean PageDialogs::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<PageDialogs*>(data);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const bool shown = guarded(false, [&] {
    if (self->observer_) self->observer_->dialog_requested(type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM);
    if (self->parts_.window && self->script_dialogs_.request(dialogs::Clock::now()) == dialogs::Decision::Show) {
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

void PageDialogs::show_script_dialog(WebKitScriptDialog* dialog) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // Named after the page the user sees: dialogs of other origins' frames never get here.
  const gchar* shown_uri = webkit_web_view_get_uri(parts_.web_view);
  const gchar* page_message = webkit_script_dialog_get_message(dialog);
  const dialogs::DialogText text =
      dialogs::dialog_text(kind_of(type), shown_uri ? shown_uri : "", page_message ? page_message : "");
  GtkWidget* box = gtk_message_dialog_new(parts_.window, GTK_DIALOG_MODAL,
                                          type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                          GTK_BUTTONS_NONE, "%s", text.heading.c_str());
  gtk_window_set_title(GTK_WINDOW(box), text.heading.c_str());
  if (!text.message.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", text.message.c_str());
  if (!text.cancel.empty()) gtk_dialog_add_button(GTK_DIALOG(box), text.cancel.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), text.accept.c_str(), GTK_RESPONSE_OK);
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
  // The box goes before this feature does (see the destructor), so its handlers need no
  // owner of their own.
  g_signal_connect(box, "response", G_CALLBACK(on_script_dialog_response), this);
  g_signal_connect(box, "key-press-event", G_CALLBACK(on_dialog_key), this);
  script_dialog_.reset(webkit_script_dialog_ref(dialog));
  script_dialog_widget_ = box;
  gtk_widget_show_all(box);
  tell_open(true);
}

void PageDialogs::on_script_dialog_response(GtkDialog*, gint response, gpointer data) {
  static_cast<PageDialogs*>(data)->finish_script_dialog(response);
}

void PageDialogs::finish_script_dialog(gint response) noexcept {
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
  tell_open(false);
}

gboolean PageDialogs::on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  auto* self = static_cast<PageDialogs*>(data);
  guarded([&] {
    if (self->parts_.window && !self->script_dialog_ &&
        self->print_.request(dialogs::Clock::now()) == dialogs::Decision::Show) {
      self->run_print_dialog(operation);
    }
  });
  return TRUE;  // never the engine's own dialog, which no key of the shell reaches
}

// Runs until the dialog is answered, as the engine's own does: the page's print() waits
// for it, so a page that prepares itself for printing is printed as it prepared itself.
// The window may lose its features meanwhile (it was closed): then only the dialog's own
// locals are touched afterwards.
void PageDialogs::run_print_dialog(WebKitPrintOperation* operation) {
  const std::weak_ptr<const void> attached = parts_.attached;
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, parts_.window);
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
  const gulong key_handler = g_signal_connect(dialog, "key-press-event", G_CALLBACK(on_dialog_key), this);
  print_dialog_ = dialog;
  tell_open(true);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  g_signal_handler_disconnect(dialog, key_handler);
  if (!attached.expired()) {
    print_dialog_ = nullptr;
    print_.closed();
    tell_open(false);
    if (response == GTK_RESPONSE_OK && parts_.web_view) {
      g_autoptr(GtkPrintSettings) chosen = gtk_print_unix_dialog_get_settings(print);
      webkit_print_operation_set_print_settings(operation, chosen);
      webkit_print_operation_set_page_setup(operation, gtk_print_unix_dialog_get_page_setup(print));
      webkit_print_operation_print(operation);
    }
  }
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
}

bool PageDialogs::close() noexcept {
  bool was_open = false;
  if (script_dialog_) {
    finish_script_dialog(GTK_RESPONSE_CANCEL);
    was_open = true;
  }
  if (print_dialog_) {
    gtk_dialog_response(GTK_DIALOG(print_dialog_), GTK_RESPONSE_CANCEL);
    was_open = true;
  }
  return was_open;
}

void PageDialogs::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* self = static_cast<PageDialogs*>(data);
  // A question of the page that went is moot; the new page starts with a clean slate.
  self->finish_script_dialog(GTK_RESPONSE_CANCEL);
  self->script_dialogs_.page_loaded();
}

// The shell's keys that work over a dialog of the page answer it as cancelled and then do
// what they do in the window; every other key is the dialog's.
gboolean PageDialogs::on_dialog_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<PageDialogs*>(data);
  const bool shell_key = guarded(false, [&] {
    const auto command = shell_command(event);
    return command && keys::works_over_page_dialog(*command);
  });
  if (!shell_key) return FALSE;
  GtkWindow* window = self->parts_.window;
  self->close();
  if (window) {
    gboolean handled = FALSE;
    g_signal_emit_by_name(window, "key-press-event", event, &handled);
  }
  return TRUE;
}

void PageDialogs::tell_open(bool open) noexcept {
  guarded([&] {
    if (observer_) observer_->dialog_open(open);
  });
}

}  // namespace brindel::gtk
