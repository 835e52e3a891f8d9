#pragma once
// A URL parser and serializer following the URL Standard's basic URL parser.
// Every input a page controls goes through here, so a failure is always a value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace brindel::url {

class Url {
 public:
  // Scheme without the colon, lower case.
  [[nodiscard]] std::string_view scheme() const noexcept { return scheme_; }
  [[nodiscard]] std::string_view username() const noexcept { return username_; }
  [[nodiscard]] std::string_view password() const noexcept { return password_; }
  // The serialised host (domains lower case, IPv6 in brackets), or none.
  [[nodiscard]] std::optional<std::string_view> host() const noexcept {
    if (!host_) return std::nullopt;
    return std::string_view(*host_);
  }
  // Explicit port, or none when absent or equal to the scheme's default.
  [[nodiscard]] std::optional<std::uint16_t> port() const noexcept { return port_; }
  // Explicit port, else the scheme's default port, else none.
  [[nodiscard]] std::optional<std::uint16_t> effective_port() const noexcept;
  // The serialised path: "/a/b" for a hierarchical path, the opaque text otherwise.
  [[nodiscard]] std::string_view path() const noexcept { return path_; }
  [[nodiscard]] bool has_opaque_path() const noexcept { return opaque_path_; }
  [[nodiscard]] std::optional<std::string_view> query() const noexcept {
    if (!query_) return std::nullopt;
    return std::string_view(*query_);
  }
  [[nodiscard]] std::optional<std::string_view> fragment() const noexcept {
    if (!fragment_) return std::nullopt;
    return std::string_view(*fragment_);
  }
  [[nodiscard]] bool is_special() const noexcept;
  [[nodiscard]] bool has_credentials() const noexcept {
    return !username_.empty() || !password_.empty();
  }

  [[nodiscard]] std::string href() const;
  // The ASCII serialisation of the origin: "scheme://host[:port]" or "null".
  [[nodiscard]] std::string origin() const;
  // The URL API's accessors, as a browser's URL object reports them.
  [[nodiscard]] std::string protocol() const { return scheme_ + ":"; }
  [[nodiscard]] std::string host_with_port() const;
  [[nodiscard]] std::string search() const;
  [[nodiscard]] std::string hash() const;

 private:
  friend class Parser;
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  std::string path_;
  bool opaque_path_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Parses an absolute URL, or a reference against base when one is given.
[[nodiscard]] Result<Url> parse(std::string_view input, const Url* base = nullptr);
// Parses base first; a failing base fails the whole parse.
[[nodiscard]] Result<Url> parse(std::string_view input, std::string_view base);

// The default port of a special scheme ("http" 80, "https" 443, "ftp" 21, "ws" 80,
// "wss" 443), or none.
[[nodiscard]] std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept;

// Host parsing, exposed for the parser and for tests of the pieces that matter most.
// `special` selects domain parsing (true) or opaque-host parsing (false).
[[nodiscard]] Result<std::string> parse_host(std::string_view input, bool special);

}  // namespace brindel::url
