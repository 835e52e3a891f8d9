#pragma once
// The one place the URL parser needs Unicode domain processing. It sits behind this
// function so that each build can fill it with what its platform offers.
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace brindel::url::idna {

// UTS #46 ToASCII with the URL Standard's options (CheckHyphens off, CheckBidi on,
// CheckJoiners on, UseSTD3ASCIIRules off, nontransitional, VerifyDnsLength off). Called
// only for input that is non-ASCII or has an "xn--" label; the ASCII fast path stays in
// the parser. `domain` is well-formed UTF-8.
[[nodiscard]] Result<std::string> to_ascii(std::string_view domain);

}  // namespace brindel::url::idna
