#pragma once
// The shell's state file, `$XDG_STATE_HOME/<application id>/state.json`: what features
// keep from one run to the next, each in an entry of its own (core/state_document.hpp).
// Read once when the store is made; a file that is missing, cannot be read, or is no state
// of the shell's (truncated, garbage, too large) means no entries, and the next write
// replaces it. Written whole and atomically (a new file renamed over the old one), readable
// by the user alone, once changes have settled and when the shell quits. Main loop only.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/state_document.hpp"
#include "platform/linux/glib/sources.hpp"

namespace brindel::gtk {

class StateStore {
 public:
  // How long changes must have stopped coming before they are written.
  static constexpr std::chrono::milliseconds kSettle{1000};

  // Reads `path`; its folder is made when the file is first written.
  explicit StateStore(std::string path);
  // The file of application `app_id` under the user's state folder.
  [[nodiscard]] static std::string path_for(std::string_view app_id);
  // Writes what has not been written.
  ~StateStore();
  StateStore(const StateStore&) = delete;
  StateStore& operator=(const StateStore&) = delete;

  // Entry `name`'s JSON text, or nothing.
  [[nodiscard]] std::optional<std::string> entry(std::string_view name) const;

  enum class When {
    // Once changes have settled: for what changes often (a window being dragged).
    Settled,
    // Now, before the caller goes on: for what must be on disk should the process end
    // the next moment.
    Now,
  };
  // Keeps `json` as entry `name` (see state::Document::set for what it refuses).
  void put(std::string_view name, std::string_view json, When when = When::Settled);
  void erase(std::string_view name, When when = When::Settled);

  // Writes what has not been written, now.
  void flush() noexcept;

  [[nodiscard]] const std::string& path() const noexcept { return path_; }

 private:
  void changed(When when);
  void write() noexcept;

  std::string path_;
  state::Document document_;
  bool dirty_ = false;
  bool trouble_told_ = false;
  Source settle_;
};

}  // namespace brindel::gtk
