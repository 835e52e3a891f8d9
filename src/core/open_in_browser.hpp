#pragma once
#include <cstddef>
#include <string_view>

#include "core/url/url.hpp"

namespace brindel {

// The longest URL handed to the system's URL opener, in bytes. Linux takes one argument of
// at most 128 KiB, and an opener may put the URL into a longer command line of its own
// before the browser sees it; no link a person follows comes near this.
inline constexpr std::size_t kMaxOpenerUrlBytes = 32 * 1024;

// Hands the URL to the system's URL opener and waits for it to exit. Never through a
// shell; every failure is dropped.
void open_in_browser(const url::Url& url) noexcept;

// The same with the opener named; returns the opener's exit status, or -1 when it could
// not be started or did not exit normally. Exposed so tests can use a stand-in opener.
int launch_url_opener(const char* opener, std::string_view url_text) noexcept;

}  // namespace brindel
