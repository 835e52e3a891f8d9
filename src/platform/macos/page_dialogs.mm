#include "platform/macos/page_dialogs.hpp"

#include <Block.h>

#include <utility>

#include "core/guard.hpp"
#include "platform/macos/cocoa_text.hpp"
#include "platform/macos/sdk.hpp"

namespace brindel::platform::macos {

using dialogs::ScriptDialog;

class PageDialogs::Answer {
 public:
  static Answer to(AlertAnswer answer) {
    Answer a;
    if (answer != nil) a.alert_ = Block_copy(answer);
    return a;
  }
  static Answer to(ConfirmAnswer answer) {
    Answer a;
    if (answer != nil) a.confirm_ = Block_copy(answer);
    return a;
  }
  static Answer to(PromptAnswer answer) {
    Answer a;
    if (answer != nil) a.prompt_ = Block_copy(answer);
    return a;
  }
  Answer(Answer&& other) noexcept
      : alert_(std::exchange(other.alert_, nil)),
        confirm_(std::exchange(other.confirm_, nil)),
        prompt_(std::exchange(other.prompt_, nil)) {}
  Answer& operator=(Answer&&) = delete;
  ~Answer() { give(false, nil); }

  // The web view raises an exception for an answer never given and for one given twice.
  void give(bool accepted, NSString* text) noexcept {
    if (AlertAnswer alert = std::exchange(alert_, nil)) {
      alert();
      Block_release(alert);
    }
    if (ConfirmAnswer confirm = std::exchange(confirm_, nil)) {
      confirm(accepted ? YES : NO);
      Block_release(confirm);
    }
    if (PromptAnswer prompt = std::exchange(prompt_, nil)) {
      // Cancelled, a prompt gives null.
      prompt(accepted ? text : nil);
      Block_release(prompt);
    }
  }

 private:
  Answer() = default;
  AlertAnswer alert_ = nil;
  ConfirmAnswer confirm_ = nil;
  PromptAnswer prompt_ = nil;
};

struct PageDialogs::Showing {
  unsigned id;
  Answer answer;
  NSAlert* alert;       // owned
  NSTextField* field;   // a prompt's, owned; nil otherwise
  NSWindow* window;     // the sheet's parent

  ~Showing() {
    [field release];
    [alert release];
  }
};

PageDialogs::PageDialogs(DialogHost& host, Now now)
    : host_(host), now_(std::move(now)), self_(std::make_shared<PageDialogs*>(this)) {}

PageDialogs::~PageDialogs() {
  *self_ = nullptr;
  close();
}

void PageDialogs::alert(NSString* message, WKFrameInfo* frame, AlertAnswer answer) noexcept {
  Answer given = Answer::to(answer);
  guarded([&] { ask(std::move(given), ScriptDialog::Alert, message, nil, frame); });
}

void PageDialogs::confirm(NSString* message, WKFrameInfo* frame, ConfirmAnswer answer) noexcept {
  Answer given = Answer::to(answer);
  guarded([&] { ask(std::move(given), ScriptDialog::Confirm, message, nil, frame); });
}

void PageDialogs::prompt(NSString* prompt, NSString* default_text, WKFrameInfo* frame,
                         PromptAnswer answer) noexcept {
  Answer given = Answer::to(answer);
  guarded([&] { ask(std::move(given), ScriptDialog::Prompt, prompt, default_text, frame); });
}

// Whatever returns early answers at once: `answer` gives its answer when it goes.
void PageDialogs::ask(Answer answer, ScriptDialog kind, NSString* message, NSString* default_text,
                      WKFrameInfo* frame) {
  const std::string shown = host_.shown_uri();
  if (frame == nil || !dialogs::asked_by_shown_page([frame isMainFrame] == YES,
                                                    origin_text([frame securityOrigin]), shown)) {
    return;
  }
  host_.dialog_requested();
  NSWindow* window = host_.dialog_window();
  if (window == nil || showing_ != nullptr) return;
  if (allowance_.request(now_()) != dialogs::Decision::Show) return;
  // Shown from here on, as far as the allowance knows: it must hear of the answer.
  struct Unshown {
    PageDialogs& self;
    bool shown = false;
    ~Unshown() {
      if (!shown) self.allowance_.answered(self.now_());
    }
  } unshown{*this};

  const dialogs::DialogText text = dialogs::dialog_text(kind, shown, text_of(message));
  std::unique_ptr<Showing> showing(new Showing{++next_id_, std::move(answer), [[NSAlert alloc] init], nil, window});
  NSAlert* alert = showing->alert;
  [alert setMessageText:ns_string(text.heading)];
  [alert setInformativeText:ns_string(text.message)];
  // The first button is the default one, the one Return presses; a button named Cancel is
  // the one Escape presses.
  [alert addButtonWithTitle:ns_string(text.accept)];
  if (!text.cancel.empty()) [alert addButtonWithTitle:ns_string(text.cancel)];
  if (kind == ScriptDialog::Prompt) {
    NSTextField* field = [[NSTextField alloc] initWithFrame:NSMakeRect(0, 0, 320, 24)];
    showing->field = field;
    [field setStringValue:default_text != nil ? default_text : ns_string("")];
    [alert setAccessoryView:field];
    [(NSWindow*)[alert window] setInitialFirstResponder:field];
  }

  const unsigned dialog = showing->id;
  showing_ = std::move(showing);
  unshown.shown = true;
  host_.dialog_open(true);
  const std::weak_ptr<PageDialogs*> weak = self_;
  [alert beginSheetModalForWindow:window
                completionHandler:^(NSModalResponse response) {
                  const auto alive = weak.lock();
                  if (alive && *alive != nullptr) (*alive)->finish(dialog, response == NSAlertFirstButtonReturn);
                }];
}

void PageDialogs::finish(unsigned dialog, bool accepted) noexcept {
  if (showing_ == nullptr || showing_->id != dialog) return;  // answered already
  const std::unique_ptr<Showing> done = std::move(showing_);
  guarded([&] {
    NSString* text = done->field != nil ? [done->field stringValue] : nil;
    done->answer.give(accepted, text);
  });
  done->answer.give(false, nil);
  allowance_.answered(now_());
  guarded([&] { host_.dialog_open(false); });
}

bool PageDialogs::close() noexcept {
  if (showing_ == nullptr) return false;
  const std::unique_ptr<Showing> done = std::move(showing_);
  done->answer.give(false, nil);
  allowance_.answered(now_());
  guarded([&] {
    host_.dialog_open(false);
    // The sheet's own completion then finds nothing open under its id.
    [done->window endSheet:(NSWindow*)[done->alert window] returnCode:NSAlertSecondButtonReturn];
  });
  return true;
}

void PageDialogs::page_loaded() noexcept {
  close();
  allowance_.page_loaded();
}

}  // namespace brindel::platform::macos
