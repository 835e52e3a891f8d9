#include "platform/linux/spelling_languages.hpp"

#include <memory>

#include "core/guard.hpp"
#include "core/i18n.hpp"
#include "core/spelling.hpp"

namespace brindel::gtk {
namespace {

// What a language's item carries to its activation. The menu may outlive the feature (a
// menu still open as the window closes): `attached` says whether `feature` is still there.
struct Tick {
  std::weak_ptr<const void> attached;
  SpellingLanguages* feature;
  std::string language;
};

// Menu labels take '_' for the next letter's mnemonic; a name shows as it is.
std::string literal_label(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

}  // namespace

SpellingLanguages::SpellingLanguages(WindowParts& parts) : parts_(parts) {
  std::optional<std::vector<std::string>> chosen;
  if (const auto& state = parts_.services.state) {
    if (const auto entry = state->entry(spelling::kEntry)) {
      chosen = spelling::read_choice(*entry);
      // No choice of the shell's: the next write drops it.
      if (!chosen) state->erase(spelling::kEntry);
    }
  }
  languages_ = spelling::effective_languages(chosen, locale_names(), dictionaries_.installed());
  check_spelling(webkit_web_view_get_context(parts_.web_view), languages_);
  connections_.connect(parts_.web_view, "context-menu", G_CALLBACK(on_context_menu), this);
}

void SpellingLanguages::toggle(const std::string& language) {
  std::vector<std::string> next = spelling::toggled(languages_, language, dictionaries_.installed());
  if (next == languages_ || next.empty()) return;
  languages_ = std::move(next);
  check_spelling(webkit_web_view_get_context(parts_.web_view), languages_, true);
  // A choice the user made: on disk before anything else can end the process.
  if (parts_.services.state) {
    parts_.services.state->put(spelling::kEntry, spelling::write_choice(languages_), StateStore::When::Now);
  }
}

void SpellingLanguages::add_items(WebKitContextMenu* menu) {
  std::vector<std::string> installed = dictionaries_.installed();
  if (installed.empty()) return;
  std::vector<std::string> labels;
  labels.reserve(installed.size());
  for (const std::string& name : installed) labels.push_back(dictionaries_.label(name));
  // The item takes a reference of its own.
  auto submenu = GObjectPtr<WebKitContextMenu>::adopt(webkit_context_menu_new());
  int index = 0;
  for (const spelling::MenuItem& entry : spelling::menu_items(installed, labels, languages_)) {
    const std::string name = "spelling-language-" + std::to_string(index++);
    auto action = GObjectPtr<GSimpleAction>::adopt(
        g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(entry.ticked)));
    g_simple_action_set_enabled(action.get(), entry.can_change);
    g_signal_connect_data(action.get(), "activate", G_CALLBACK(on_activate),
                          new Tick{parts_.attached, this, entry.language},
                          [](gpointer data, GClosure*) { delete static_cast<Tick*>(data); }, GConnectFlags(0));
    webkit_context_menu_append(submenu.get(), webkit_context_menu_item_new_from_gaction(
                                            G_ACTION(action.get()), literal_label(entry.label).c_str(), nullptr));
  }
  webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  webkit_context_menu_append(menu, webkit_context_menu_item_new_with_submenu(i18n::tr("Spelling Languages"), submenu.get()));
}

gboolean SpellingLanguages::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                            WebKitHitTestResult* hit, gpointer data) {
  auto* self = static_cast<SpellingLanguages*>(data);
  guarded([&] {
    if (webkit_hit_test_result_context_is_editable(hit)) self->add_items(menu);
  });
  return FALSE;
}

void SpellingLanguages::on_activate(GSimpleAction*, GVariant*, gpointer data) {
  const auto* tick = static_cast<const Tick*>(data);
  guarded([&] {
    if (!tick->attached.expired()) tick->feature->toggle(tick->language);
  });
}

}  // namespace brindel::gtk
