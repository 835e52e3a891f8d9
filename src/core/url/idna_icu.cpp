// Domain to ASCII through ICU's UTS #46 implementation.
#include <unicode/uidna.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/url/idna.hpp"

namespace brindel::url::idna {

Result<std::string> to_ascii(std::string_view domain) {
  // No STD3 rules, no hyphen or DNS length checks, bidi and joiner checks on,
  // nontransitional. The hyphen and length errors are masked out because those checks
  // are off.
  UErrorCode status = U_ZERO_ERROR;
  static UIDNA* const idna = uidna_openUTS46(
      UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
  if (!idna || U_FAILURE(status)) return Error{"IDNA is unavailable"};
  std::string out(domain.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  status = U_ZERO_ERROR;
  int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                          out.data(), static_cast<int32_t>(out.size()), &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    info = UIDNA_INFO_INITIALIZER;
    length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                    out.data(), static_cast<int32_t>(out.size()), &info, &status);
  }
  constexpr uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                               UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                               UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if (U_FAILURE(status) || (info.errors & ~ignored) != 0) return Error{"invalid domain"};
  out.resize(static_cast<std::size_t>(length));
  if (out.empty()) return Error{"empty domain"};
  return out;
}

}  // namespace brindel::url::idna
