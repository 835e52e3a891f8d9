#pragma once
// Where a download lands: the page suggests a file name, the shell turns it into one
// harmless file name in the download folder and never replaces a file that is there.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace brindel::downloads {

// The longest file name most file systems take, in bytes.
inline constexpr std::size_t kFileSystemNameBytes = 255;
// The engine writes a download to "<name>.wkdownload" beside its destination and renames
// it at the end, so that longer file name must fit too.
inline constexpr std::string_view kEngineTemporarySuffix = ".wkdownload";
// The longest name a download is given, in bytes.
inline constexpr std::size_t kMaxNameBytes = kFileSystemNameBytes - kEngineTemporarySuffix.size();
// How many numbered names are tried before the download is given up.
inline constexpr int kMaxTries = 10000;
inline constexpr std::string_view kFallbackName = "download";

// `suggested` as one path component that cannot escape the folder or hide itself: the
// part after the last '/' or '\', invalid UTF-8 replaced with U+FFFD, control characters
// (C0, DEL, C1) and bidirectional formatting characters (U+202A-U+202E, U+2066-U+2069)
// replaced with '_', no leading dots or white space, at
// most kMaxNameBytes bytes cut between characters with the extension kept. A name with
// nothing left is kFallbackName.
[[nodiscard]] std::string safe_file_name(std::string_view suggested);

// The extension a repeat number goes in front of: ".pdf" of "a.pdf", ".tar.gz" of
// "a.tar.gz". Empty when the name has none: no dot after its first character, a final
// dot, or a "last part" too long to be an extension.
[[nodiscard]] std::string_view extension_of(std::string_view name) noexcept;

// "name (n).ext" for a name made by safe_file_name, still at most kMaxNameBytes bytes.
[[nodiscard]] std::string numbered_name(std::string_view name, int n);

using Exists = std::function<bool(std::string_view name)>;

// The first of safe_file_name(suggested), "… (1)…", "… (2)…", … for which `exists` is
// false; an error when kMaxTries names are all taken.
[[nodiscard]] Result<std::string> choose_file_name(std::string_view suggested, const Exists& exists);

}  // namespace brindel::downloads
