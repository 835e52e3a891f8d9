#include "core/notifications/payload.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace brindel::notifications {
namespace {

// A SAX reader, because a DOM reader would silently keep one of two duplicate keys.
class PayloadReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  using json = nlohmann::json;

  bool null() override { return scalar(); }
  bool boolean(bool /*value*/) override { return scalar(); }
  bool number_integer(json::number_integer_t /*value*/) override { return scalar(); }
  bool number_unsigned(json::number_unsigned_t /*value*/) override { return scalar(); }
  bool number_float(json::number_float_t /*value*/, const std::string& /*text*/) override {
    return scalar();
  }
  bool binary(json::binary_t& /*value*/) override { return scalar(); }

  bool string(std::string& value) override {
    if (depth_ != 1) return true;
    if (kind_ == Kind::Array) {
      if (elements_ == 3) return fail("an array payload holds at most three strings");
      std::string* fields[] = {&payload_.title, &payload_.body, &payload_.tag};
      *fields[elements_++] = std::move(value);
      if (elements_ == 1) has_title_ = true;
      return true;
    }
    if (pending_ != nullptr) {
      *pending_ = std::move(value);
      pending_ = nullptr;
    }
    return true;
  }

  bool start_object(std::size_t /*elements*/) override {
    if (depth_ == 0) kind_ = Kind::Object;
    if (!nested_value_allowed()) return false;
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t /*elements*/) override {
    if (depth_ == 0) kind_ = Kind::Array;
    if (!nested_value_allowed()) return false;
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }

  bool key(std::string& name) override {
    if (depth_ != 1) return true;
    pending_ = nullptr;
    std::uint8_t bit = 0;
    if (name == "title") {
      pending_ = &payload_.title;
      bit = 1;
      has_title_ = true;
    } else if (name == "body") {
      pending_ = &payload_.body;
      bit = 2;
    } else if (name == "tag") {
      pending_ = &payload_.tag;
      bit = 4;
    } else {
      return true;
    }
    if (seen_ & bit) return fail("duplicate key \"" + name + "\"");
    seen_ |= bit;
    return true;
  }

  bool parse_error(std::size_t position, const std::string& /*token*/,
                   const nlohmann::detail::exception& ex) override {
    if (error_.empty()) error_ = "malformed JSON at byte " + std::to_string(position) + ": " + ex.what();
    return false;
  }

  Result<NotificationPayload> finish(bool parsed) {
    if (!parsed || !error_.empty()) {
      return Error{error_.empty() ? std::string("malformed JSON") : error_};
    }
    if (kind_ == Kind::Other) return Error{"the payload is neither an object nor an array"};
    if (!has_title_) return Error{kind_ == Kind::Array ? "an array payload needs at least one string" : "missing key \"title\""};
    return std::move(payload_);
  }

 private:
  enum class Kind : std::uint8_t { Other, Object, Array };

  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  // A non-string where one of the three fields belongs makes the payload invalid;
  // anything under another key is skipped.
  bool scalar() {
    if (depth_ != 1) return true;
    if (kind_ == Kind::Array) return fail("an array payload holds strings only");
    if (pending_ != nullptr) return fail("a payload field is not a string");
    return true;
  }
  bool nested_value_allowed() { return depth_ == 0 || scalar(); }

  NotificationPayload payload_;
  std::string* pending_ = nullptr;
  std::string error_;
  int depth_ = 0;
  std::size_t elements_ = 0;
  std::uint8_t seen_ = 0;
  bool has_title_ = false;
  Kind kind_ = Kind::Other;
};

// 16 bits from the four hexadecimal digits at `pos`, if there are four.
std::optional<std::uint16_t> hex_unit(std::string_view text, std::size_t pos) noexcept {
  if (pos + 4 > text.size()) return std::nullopt;
  std::uint16_t unit = 0;
  for (std::size_t i = pos; i < pos + 4; ++i) {
    const char c = text[i];
    const char lower = static_cast<char>(c | 0x20);
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (lower >= 'a' && lower <= 'f') {
      digit = lower - 'a' + 10;
    } else {
      return std::nullopt;
    }
    unit = static_cast<std::uint16_t>(unit * 16 + digit);
  }
  return unit;
}

constexpr bool is_high_surrogate(std::uint16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool is_low_surrogate(std::uint16_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

// JSON escapes UTF-16 code units, so it can spell what a notification cannot carry: a
// surrogate without its partner (a preview cut inside an emoji is serialised so), which
// is no Unicode text, and NUL, where the desktop's strings end. Such an escape reads as
// U+FFFD, as a decoder replaces what it cannot decode, instead of losing the whole
// notification or the text after it. None when `json` has no such escape. Every escape
// keeps its six bytes, so positions in error messages still point into the title.
std::optional<std::string> replace_uncarried_escapes(std::string_view json) {
  std::optional<std::string> out;
  std::size_t copied = 0;  // how much of `json` is in `out` already
  for (std::size_t pos = json.find('\\'); pos != std::string_view::npos; pos = json.find('\\', pos)) {
    // Every backslash starts an escape of its own: in \\u0000 the backslash is the escaped
    // character, and no NUL follows.
    const auto unit = pos + 1 < json.size() && json[pos + 1] == 'u' ? hex_unit(json, pos + 2) : std::nullopt;
    if (!unit) {
      pos += 2;  // a two-character escape, or a malformed one the reader refuses
      continue;
    }
    if (is_high_surrogate(*unit) && json.substr(pos + 6, 2) == "\\u") {
      const auto next = hex_unit(json, pos + 8);
      if (next && is_low_surrogate(*next)) {
        pos += 12;
        continue;
      }
    }
    if (*unit == 0 || is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
      if (!out) out.emplace();
      out->append(json.substr(copied, pos - copied));
      out->append("\\ufffd");
      copied = pos + 6;
    }
    pos += 6;
  }
  if (out) out->append(json.substr(copied));
  return out;
}

}  // namespace

Result<NotificationPayload> read_notification_payload(std::string_view json) {
  // The reader would skip a byte order mark, which is not JSON white space.
  if (json.size() >= 3 && json.substr(0, 3) == "\xEF\xBB\xBF") return Error{"byte order mark before the payload"};
  // The reader ends its input at a NUL byte, so whatever follows one would go unchecked.
  if (json.find('\0') != std::string_view::npos) return Error{"NUL byte in the payload"};
  const std::optional<std::string> replaced = replace_uncarried_escapes(json);
  if (replaced) json = *replaced;
  PayloadReader reader;
  bool parsed = false;
  // No callback boundary, so no guard: what the reader throws becomes this function's
  // Error, in the reader's own words.
  try {
    parsed = nlohmann::json::sax_parse(json.begin(), json.end(), &reader,
                                       nlohmann::json::input_format_t::json, true);
  } catch (const std::exception& ex) {
    return Error{std::string("malformed JSON: ") + ex.what()};
  }
  return reader.finish(parsed);
}

}  // namespace brindel::notifications
