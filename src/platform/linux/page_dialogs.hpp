#pragma once
// The page's dialogs, shown in the shell's own windows so that its keys work over them:
// Ctrl+Q quits and F5 reloads whatever the page has open. Script dialogs cannot loop (the
// core's allowance answers a run of them at once), and the print dialog opens only on the
// user's click or key, one at a time. Dialogs of frames of another origin never arrive
// here: the script every frame runs answers them.
#include <memory>

#include "core/dialog_allowance.hpp"
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/user_input.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class PageDialogs final : public WindowFeature {
 public:
  // Told of the dialogs as they come and go (the page's recovery: a page waiting on the
  // user is not hung, and a reload held up by dialogs is a loop).
  class Observer {
   public:
    virtual ~Observer() = default;
    // The page asks for a script dialog; `leave_page` for the leave-page question.
    virtual void dialog_requested(bool leave_page) = 0;
    // A dialog now waits for the user, or no longer does.
    virtual void dialog_open(bool open) = 0;
  };

  PageDialogs(WindowParts& parts, UserInput& input);
  ~PageDialogs() override;

  // One observer at a time; null to stop.
  void observe(Observer* observer) noexcept { observer_ = observer; }

  // Answers an open script dialog as cancelled and closes the print dialog; true when one
  // was open.
  bool close() noexcept;
  // The user is done with this page load: whatever it still asks is answered at once.
  void stop_page_load() noexcept { script_dialogs_.stop(); }
  [[nodiscard]] bool open() const noexcept { return script_dialog_ || print_dialog_; }

 private:
  struct ScriptDialogUnref {
    void operator()(WebKitScriptDialog* dialog) const noexcept { webkit_script_dialog_unref(dialog); }
  };

  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean on_dialog_key(GtkWidget*, GdkEventKey*, gpointer);
  static void on_script_dialog_response(GtkDialog*, gint, gpointer);
  void show_script_dialog(WebKitScriptDialog* dialog);
  void finish_script_dialog(gint response) noexcept;
  void run_print_dialog(WebKitPrintOperation* operation);
  void tell_open(bool open) noexcept;

  WindowParts& parts_;
  Observer* observer_ = nullptr;
  dialogs::ScriptDialogAllowance script_dialogs_;
  dialogs::PrintAllowance print_;
  std::unique_ptr<WebKitScriptDialog, ScriptDialogUnref> script_dialog_;  // the one waiting for the user
  GtkWidget* script_dialog_widget_ = nullptr;
  GtkWidget* script_dialog_entry_ = nullptr;  // a prompt's text field
  GtkWidget* print_dialog_ = nullptr;  // while the print dialog runs
  Connections connections_;
};

}  // namespace brindel::gtk
