#pragma once
// The folders the login and the rest of the website data live in, made ready before the
// engine uses them.
#include <string>
#include <string_view>

namespace brindel::gtk {

// Main loop only, before the web context is made (see web_context.hpp for the folders).
// Creates the data and cache folders under `app_id`, readable by this user alone (0700,
// also when an existing one was looser), and the cookie store, a file only this user may
// read or write (0600). Returns, in words for the user, why the login will not last
// beyond this run (the data folder cannot be made or written); empty when it will.
[[nodiscard]] std::string prepare_website_data(std::string_view app_id);

}  // namespace brindel::gtk
