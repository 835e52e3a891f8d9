#pragma once
// The page's script dialogs (alert, confirm, prompt) as sheets on the main window: named
// after the page the user sees, with the page's text capped, never more than one at a time,
// and under the same allowance as on every platform (the third in a row is answered at
// once). A frame of another origin is answered at once: it must not speak in the name of the
// page around it. Every answer the web view waits for is given exactly once, also when the
// page goes, the user reloads or the window closes. Main thread only. Objective-C++ only.
//
// The leave-page question is not here: WebKit's public API on macOS 12 has no delegate
// method for it (only a private one), and without one WebKit lets every page go without
// asking (docs/macos.md).
#include <objc/objc.h>

#include <functional>
#include <memory>
#include <string>

#include "core/dialog_allowance.hpp"
#include "core/page_dialog.hpp"

@class NSAlert;
@class NSString;
@class NSTextField;
@class NSWindow;
@class WKFrameInfo;

namespace brindel::platform::macos {

// The answers WKUIDelegate's three panels wait for.
using AlertAnswer = void (^)(void);
using ConfirmAnswer = void (^)(BOOL confirmed);
using PromptAnswer = void (^)(NSString* text);

// What the dialogs need of the window they belong to.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // The window a sheet goes on; nil once there is none.
  [[nodiscard]] virtual NSWindow* dialog_window() = 0;
  // The address the main frame shows.
  [[nodiscard]] virtual std::string shown_uri() = 0;
  // The page asks for a dialog, before anything decides about it: a reload the user asked
  // for may be waiting behind the page's script.
  virtual void dialog_requested() = 0;
  // A dialog now waits for the user, or no longer does.
  virtual void dialog_open(bool open) = 0;
};

class PageDialogs {
 public:
  using Clock = dialogs::Clock;
  using Now = std::function<Clock::time_point()>;

  explicit PageDialogs(DialogHost& host, Now now = &Clock::now);
  // Answers a dialog still open.
  ~PageDialogs();
  PageDialogs(const PageDialogs&) = delete;
  PageDialogs& operator=(const PageDialogs&) = delete;

  // WKUIDelegate's panels. Each answer is called exactly once: when the user answers, or at
  // once (an alert returns, a confirm is NO, a prompt is nil).
  void alert(NSString* message, WKFrameInfo* frame, AlertAnswer answer) noexcept;
  void confirm(NSString* message, WKFrameInfo* frame, ConfirmAnswer answer) noexcept;
  void prompt(NSString* prompt, NSString* default_text, WKFrameInfo* frame, PromptAnswer answer) noexcept;

  // Answers the open dialog as cancelled and takes its sheet down; true when one was open.
  bool close() noexcept;
  // A new document in the main frame: a question of the one that went is moot, and the new
  // one's dialogs start with a clean slate.
  void page_loaded() noexcept;
  // The user is done with this page load: whatever it still asks is answered at once.
  void stop() noexcept { allowance_.stop(); }

  [[nodiscard]] bool open() const noexcept { return showing_ != nullptr; }

  // One panel's answer, given exactly once; an answer dropped unanswered answers "at once".
  class Answer;

 private:
  struct Showing;

  void ask(Answer answer, dialogs::ScriptDialog kind, NSString* message, NSString* default_text,
           WKFrameInfo* frame);
  void finish(unsigned dialog, bool accepted) noexcept;

  DialogHost& host_;
  Now now_;
  dialogs::ScriptDialogAllowance allowance_;
  // The dialog waiting for the user, if any.
  std::unique_ptr<Showing> showing_;
  unsigned next_id_ = 0;
  // The sheets' completion blocks hold a weak reference: one may run after this is gone.
  std::shared_ptr<PageDialogs*> self_;
};

}  // namespace brindel::platform::macos
