// The basic URL parser as a state machine over UTF-8 bytes. Non-ASCII bytes fall into
// every percent-encode set, so working on bytes gives the same result as working on
// code points and then encoding their UTF-8 bytes.
#include "core/url/url.hpp"

#include <string>
#include <string_view>

#include "core/url/url_internal.hpp"

namespace brindel::url {

using detail::append_encoded;
using detail::ascii_lower;
using detail::EncodeSet;
using detail::is_ascii_alpha;
using detail::is_ascii_digit;

// Returns nullopt for schemes without a known port, "file" included. The parser compares an
// explicit port with this value to drop it, and effective_port() uses it to supply the number
// again.
std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

namespace {

bool is_special_scheme(std::string_view scheme) noexcept {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// Accepts both "C:" and "C|". The path state later rewrites the second character to ':', so stored
// paths that pass through it hold the normalized form.
bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

// The two-character letter must be the whole input or be followed by a delimiter: "C|/x" matches,
// while "C|x" does not and is treated as an ordinary name.
bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool iequals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool is_single_dot(std::string_view s) noexcept { return s == "." || iequals(s, "%2e"); }

// The path buffer keeps percent escapes as written, so the escaped spellings of a dot have to be
// recognised here too. The comparison ignores case, so "%2E." counts as "..".
bool is_double_dot(std::string_view s) noexcept {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Strips leading and trailing C0 controls and spaces, drops tabs and newlines, and
// makes the text well-formed UTF-8.
std::string preprocess(std::string_view input) {
  std::size_t begin = 0;
  std::size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::string out;
  // Trimming compares unsigned bytes, so UTF-8 lead and continuation bytes (0x80 and up) are not
  // mistaken for values below 0x20.
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    const char c = input[i];
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  // Repair runs last, so bytes that a tab or newline had separated are judged as the sequence they
  // form once joined.
  return detail::to_well_formed_utf8(out);
}

}  // namespace

// Single-use state machine: run() moves url_ out at the end, so an instance must not be run twice.
// The base is borrowed and has to outlive run(); what the result needs from it is copied.
class Parser {
 public:
  Parser(std::string input, const Url* base) : in_(std::move(input)), base_(base) {}

  Result<Url> run();

 private:
  enum class State {
    SchemeStart, Scheme, NoScheme, SpecialRelativeOrAuthority, PathOrAuthority, Relative,
    RelativeSlash, SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, Authority, Host,
    Port, File, FileSlash, FileHost, PathStart, Path, OpaquePath, Query, Fragment,
  };
  // Lies outside the 0 to 255 range that at() gives for real bytes, so even byte 0xFF cannot be
  // taken for the end of input.
  static constexpr int kEof = -1;

  [[nodiscard]] int at(std::ptrdiff_t i) const noexcept {
    return (i >= 0 && static_cast<std::size_t>(i) < in_.size())
               ? static_cast<unsigned char>(in_[static_cast<std::size_t>(i)])
               : kEof;
  }
  // The text after the current byte, used for one-byte lookahead. With p_ at -1 it is the whole
  // input.
  [[nodiscard]] std::string_view remaining() const noexcept {
    const auto next = static_cast<std::size_t>(p_ + 1);
    return next < in_.size() ? std::string_view(in_).substr(next) : std::string_view();
  }
  [[nodiscard]] std::string_view from_pointer() const noexcept {
    const auto here = static_cast<std::size_t>(p_);
    return here < in_.size() ? std::string_view(in_).substr(here) : std::string_view();
  }
  // Reads the scheme stored so far, so the answer is meaningful only once a state has set
  // url_.scheme_.
  [[nodiscard]] bool special() const noexcept { return is_special_scheme(url_.scheme_); }

  // Removes the last segment along with its slash: "/a/b" becomes "/a", and "/a" becomes empty.
  // For "file", a path that is just a drive such as "/C:" is left alone, so ".." cannot climb
  // above the drive.
  void shorten_path() {
    std::string& path = url_.path_;
    if (url_.scheme_ == "file" && path.size() == 3 && path[0] == '/' &&
        is_normalized_windows_drive_letter(std::string_view(path).substr(1))) {
      return;
    }
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) path.erase(slash);
  }
  [[nodiscard]] bool path_empty() const noexcept { return url_.path_.empty(); }
  // The returned view points into the path of u, so u must stay alive and unchanged while it is in
  // use. For "/C:/a" it gives "C:".
  [[nodiscard]] std::string_view first_segment(const Url& u) const noexcept {
    std::string_view path = u.path_;
    if (path.empty()) return {};
    path.remove_prefix(1);
    return path.substr(0, path.find('/'));
  }
  // "?" starts the query and "#" the fragment; true when `c` was one of them.
  bool enter_query_or_fragment(int c, State& state) {
    if (c == '?') {
      url_.query_ = std::string();
      state = State::Query;
      return true;
    }
    if (c == '#') {
      url_.fragment_ = std::string();
      state = State::Fragment;
      return true;
    }
    return false;
  }
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }
  void copy_path_from_base() {
    url_.path_ = base_->path_;
    url_.opaque_path_ = base_->opaque_path_;
  }

  std::string in_;
  const Url* base_;
  Url url_;
  std::ptrdiff_t p_ = 0;
};

Result<Url> Parser::run() {
  State state = State::SchemeStart;
  std::string buffer;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;

  // The increment runs after each state, so a state that wants the next one to see the same byte
  // does --p_ first.
  for (;; ++p_) {
    const int c = at(p_);
    switch (state) {
      case State::SchemeStart:
        if (is_ascii_alpha(c)) {
          buffer += ascii_lower(static_cast<char>(c));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --p_;
        }
        break;

      case State::Scheme:
        if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += ascii_lower(static_cast<char>(c));
        } else if (c == ':') {
          url_.scheme_ = std::move(buffer);
          // A moved-from string has an unspecified value, so it is cleared before the next state
          // starts collecting in it.
          buffer.clear();
          if (url_.scheme_ == "file") {
            state = State::File;
          } else if (special() && base_ && base_->scheme_ == url_.scheme_) {
            state = State::SpecialRelativeOrAuthority;
          } else if (special()) {
            state = State::SpecialAuthoritySlashes;
          } else if (!remaining().empty() && remaining().front() == '/') {
            state = State::PathOrAuthority;
            // Steps onto the slash just seen by lookahead; the loop increment then moves to the
            // byte after it. For "a:/b", PathOrAuthority therefore starts at 'b'.
            ++p_;
          } else {
            url_.opaque_path_ = true;
            state = State::OpaquePath;
          }
        } else {
          buffer.clear();
          state = State::NoScheme;
          // What looked like a scheme was not one, so parsing restarts from the first byte. For
          // "foo/bar" the '/' ends the attempt, and the increment brings p_ from -1 back to 0.
          p_ = -1;
        }
        break;

      case State::NoScheme:
        // A base with an opaque path has no segments to resolve against, so a bare fragment is the
        // one reference it accepts. An empty input fails here as well.
        if (!base_ || (base_->opaque_path_ && c != '#')) {
          return Error{"relative URL without a base"};
        }
        if (base_->opaque_path_ && c == '#') {
          url_.scheme_ = base_->scheme_;
          copy_path_from_base();
          url_.query_ = base_->query_;
          url_.fragment_ = std::string();
          state = State::Fragment;
        } else if (base_->scheme_ != "file") {
          state = State::Relative;
          --p_;
        } else {
          state = State::File;
          --p_;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && !remaining().empty() && remaining().front() == '/') {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state = State::Relative;
          --p_;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p_;
        }
        break;

      case State::Relative:
        // Must come before the special() test below, which depends on the scheme and decides
        // whether a backslash counts as a slash.
        url_.scheme_ = base_->scheme_;
        if (c == '/') {
          state = State::RelativeSlash;
        } else if (special() && c == '\\') {
          state = State::RelativeSlash;
        } else {
          copy_authority_from_base();
          copy_path_from_base();
          url_.query_ = base_->query_;
          // At end of input nothing more is done, so an empty reference yields the base without
          // its fragment. A "?" replaces the copied query and a "#" keeps it. Other bytes drop the
          // query and the last path segment: "c" against "/a/b" leads to "/a/c".
          if (!enter_query_or_fragment(c, state) && c != kEof) {
            url_.query_.reset();
            shorten_path();
            state = State::Path;
            --p_;
          }
        }
        break;

      case State::RelativeSlash:
        // Two slashes mean a new authority, so nothing but the scheme is taken from the base. With
        // a single slash the authority is inherited and the path starts out empty.
        if (special() && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          copy_authority_from_base();
          state = State::Path;
          --p_;
        }
        break;

      case State::SpecialAuthoritySlashes:
        if (c == '/' && !remaining().empty() && remaining().front() == '/') {
          ++p_;
        } else {
          --p_;
        }
        state = State::SpecialAuthorityIgnoreSlashes;
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p_;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // An earlier '@' turned out to belong to the credentials, so it is put back in encoded
          // form. In "u:p@q@h" the second '@' finds "q" in the buffer and appends "%40q" to the
          // password.
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char b : buffer) {
            // The first colon separates user name from password; later colons are password
            // content. The flag outlives this loop, so text before a second '@' goes on extending
            // the password.
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url_.password_ : url_.username_,
                           static_cast<unsigned char>(b), EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return Error{"missing host after credentials"};
          p_ -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::Host:
        // A colon within brackets belongs to an IPv6 address: in "[::1]:80" the last colon alone
        // starts the port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return Error{"missing host"};
          auto host = parse_host(buffer, special());
          if (!host) return host.error();
          url_.host_ = std::move(*host);
          buffer.clear();
          state = State::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --p_;
          if (special() && buffer.empty()) return Error{"missing host"};
          auto host = parse_host(buffer, special());
          if (!host) return host.error();
          url_.host_ = std::move(*host);
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;

      case State::Port:
        if (is_ascii_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              // Checked after each digit, so the value is at most 65535 before the next
              // multiplication and cannot overflow 32 bits however long the digit run is. Leading
              // zeros are accepted.
              if (port > 65535) return Error{"port out of range"};
            }
            const auto dflt = default_port(url_.scheme_);
            if (dflt && *dflt == port) {
              url_.port_.reset();
            } else {
              url_.port_ = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::PathStart;
          --p_;
        } else {
          return Error{"invalid port"};
        }
        break;

      case State::File:
        url_.scheme_ = "file";
        url_.host_ = std::string();
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base_ && base_->scheme_ == "file") {
          url_.host_ = base_->host_;
          copy_path_from_base();
          url_.query_ = base_->query_;
          if (!enter_query_or_fragment(c, state) && c != kEof) {
            url_.query_.reset();
            // A reference with its own drive replaces the base path entirely. Otherwise it
            // resolves beside the last segment: "x" against "/C:/a" gives "/C:/x".
            if (!starts_with_windows_drive_letter(from_pointer())) {
              shorten_path();
            } else {
              url_.path_.clear();
            }
            state = State::Path;
            --p_;
          }
        } else {
          state = State::Path;
          --p_;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base_ && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            if (!starts_with_windows_drive_letter(from_pointer()) &&
                is_normalized_windows_drive_letter(first_segment(*base_))) {
              url_.path_ += '/';
              url_.path_ += first_segment(*base_);
            }
          }
          state = State::Path;
          --p_;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p_;
          if (is_windows_drive_letter(buffer)) {
            // The drive letter stays in the buffer and becomes the first path segment.
            state = State::Path;
          } else if (buffer.empty()) {
            url_.host_ = std::string();
            state = State::PathStart;
          } else {
            auto host = parse_host(buffer, special());
            if (!host) return host.error();
            if (*host == "localhost") host->clear();
            url_.host_ = std::move(*host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::PathStart:
        if (special()) {
          state = State::Path;
          if (c != '/' && c != '\\') --p_;
        } else if (!enter_query_or_fragment(c, state) && c != kEof) {
          state = State::Path;
          if (c != '/') --p_;
        }
        break;

      case State::Path:
        if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special() && c == '\\');
          if (is_double_dot(buffer)) {
            shorten_path();
            // A dot segment at the end leaves a trailing slash: "/a/.." gives "/". When a slash
            // follows, the next segment adds its own, so "/a/../b" gives "/b".
            if (!slash) url_.path_ += '/';
          } else if (is_single_dot(buffer) && !slash) {
            url_.path_ += '/';
          } else if (!is_single_dot(buffer)) {
            if (url_.scheme_ == "file" && path_empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            url_.path_ += '/';
            url_.path_ += buffer;
          }
          buffer.clear();
          enter_query_or_fragment(c, state);
        } else {
          append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
        }
        break;

      case State::OpaquePath:
        if (!enter_query_or_fragment(c, state) && c != kEof) {
          append_encoded(url_.path_, static_cast<unsigned char>(c), EncodeSet::C0Control);
        }
        break;

      case State::Query:
        if (c == '#' || c == kEof) {
          // The query is collected raw and encoded in one go at its end, with a set chosen by
          // whether the scheme is special.
          append_encoded(*url_.query_, buffer, special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
          buffer.clear();
          if (c == '#') {
            url_.fragment_ = std::string();
            state = State::Fragment;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::Fragment:
        if (c != kEof) append_encoded(*url_.fragment_, static_cast<unsigned char>(c), EncodeSet::Fragment);
        break;
    }
    // Ends once a state has left p_ at the end of input. A state that stepped back gets another
    // round, and the p_ >= 0 test keeps a rewind to -1, which at() also reports as kEof, from
    // ending the parse early.
    if (at(p_) == kEof && p_ >= 0) break;
  }
  return std::move(url_);
}

bool Url::is_special() const noexcept { return is_special_scheme(scheme_); }

std::optional<std::uint16_t> Url::effective_port() const noexcept {
  if (port_) return port_;
  return default_port(scheme_);
}

std::string Url::href() const {
  std::string out;
  out.reserve(scheme_.size() + (host_ ? host_->size() : 0) + path_.size() +
              (query_ ? query_->size() + 1 : 0) + (fragment_ ? fragment_->size() + 1 : 0) + 16);
  out += scheme_;
  out += ':';
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += '@';
    }
    out += *host_;
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
  }
  // Without a host, a path beginning with "//" would be read back as an authority. "a:/.//p" has
  // the path "//p", and the added "/." keeps it a path on reparsing.
  if (!host_ && !opaque_path_ && path_.size() > 1 && path_[0] == '/' && path_[1] == '/') out += "/.";
  out += path_;
  if (query_) {
    out += '?';
    out += *query_;
  }
  if (fragment_) {
    out += '#';
    out += *fragment_;
  }
  return out;
}

std::string Url::host_with_port() const {
  if (!host_) return {};
  std::string out = *host_;
  if (port_) {
    out += ':';
    out += std::to_string(*port_);
  }
  return out;
}

// A query that is present but empty gives "" here, although href() still shows its "?".
std::string Url::search() const { return query_ && !query_->empty() ? "?" + *query_ : std::string(); }

std::string Url::hash() const {
  return fragment_ && !fragment_->empty() ? "#" + *fragment_ : std::string();
}

std::string Url::origin() const {
  // The path of a blob URL holds another URL, whose origin is used if it is http or https. An
  // inner blob yields "null", so the recursion goes one level deep.
  if (scheme_ == "blob") {
    auto inner = parse(path_);
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (is_special() && scheme_ != "file") return scheme_ + "://" + host_with_port();
  return "null";
}

Result<Url> parse(std::string_view input, const Url* base) {
  return Parser(preprocess(input), base).run();
}

// A base that fails to parse fails the whole call, even when the input is absolute. The parsed
// base is a local, which suffices because the parser finishes before this returns.
Result<Url> parse(std::string_view input, std::string_view base) {
  auto parsed_base = parse(base);
  if (!parsed_base) return parsed_base.error();
  return parse(input, &*parsed_base);
}

}  // namespace brindel::url
