/*
 * Runs hostile, overlong and repeated download names through safe_file_name, extension_of,
 * numbered_name and choose_file_name, and checks the names that come back. One table of names and
 * expected results, hostile_names, feeds both the direct test of safe_file_name and a test of what
 * choose_file_name passes to its callback. expect_harmless holds the general rules and is applied
 * beside the exact comparisons, so a result must match its row and also keep those rules. The
 * existence check is a lambda in these tests, so no real folder is touched.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/downloads.hpp"
#include "core/unicode.hpp"

namespace {

using brindel::downloads::choose_file_name;
using brindel::downloads::extension_of;
using brindel::downloads::kMaxNameBytes;
using brindel::downloads::kMaxTries;
using brindel::downloads::numbered_name;
using brindel::downloads::safe_file_name;

using namespace std::string_literals;

// Walks the text one character at a time: decode_utf8 reports through length how many bytes it
// read, and the first sequence it rejects ends the walk with false. Empty text counts as well
// formed.
bool is_well_formed_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 0;
    if (!brindel::unicode::decode_utf8(text, pos, length)) return false;
    pos += length;
  }
  return true;
}

// The count is in units, not bytes: a 3-byte character repeated 100 times gives 300 bytes.
std::string repeat(std::string_view unit, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

// What a file name in the download folder must always be, whatever the page sent.
void expect_harmless(const std::string& name, const std::string& context) {
  // Adds the suggested name or case label to each failure reported below, since many cases share
  // these checks.
  SCOPED_TRACE(context);
  EXPECT_FALSE(name.empty());
  // The suffix in the next check is 11 bytes long, so the two limits agree only while names stay
  // at 244 bytes or less.
  EXPECT_LE(name.size(), kMaxNameBytes);
  // The engine's temporary file beside it must fit a 255-byte name too.
  EXPECT_LE(name.size() + std::string_view(".wkdownload").size(), 255u) << name.size() << " bytes";
  EXPECT_EQ(name.find_first_of("/\\"), std::string::npos);
  EXPECT_NE(name.front(), '.');
  EXPECT_NE(name.front(), ' ');
  EXPECT_TRUE(is_well_formed_utf8(name));
  for (char c : name) {
    // Plain char may be signed. Without the cast a UTF-8 byte such as 0xE6 would be negative,
    // compare below 0x20 and be reported as a control byte.
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "control byte " << int(b);
  }
  // A second pass by code point, because the byte loop cannot see these characters. U+0085, for
  // instance, is stored as C2 85, and both bytes pass the test above.
  std::size_t pos = 0;
  while (pos < name.size()) {
    std::size_t length = 1;
    const auto c = brindel::unicode::decode_utf8(name, pos, length);
    // Malformed text has already been reported by the UTF-8 check, and there is no valid length to
    // advance by.
    if (!c) break;
    EXPECT_FALSE(*c >= 0x80 && *c <= 0x9F) << "C1 control U+" << std::hex << unsigned(*c);
    // Two separate ranges: U+202A to U+202E are the embeddings, overrides and their terminator,
    // U+2066 to U+2069 the isolates.
    EXPECT_FALSE((*c >= 0x202A && *c <= 0x202E) || (*c >= 0x2066 && *c <= 0x2069))
        << "bidirectional formatting U+" << std::hex << unsigned(*c);
    pos += length;
  }
}

// One row: the name as the page suggests it and the exact name that must come out.
struct NameCase {
  std::string suggested;
  std::string expected;
};

// The rows show the order of effects: the part after the last slash or backslash is taken, leading
// dots and spaces go, and what is left empty becomes "download". A control or bidirectional
// character turns into one underscore, so "\r\t" gives two, while a bad byte turns into U+FFFD.
// Rows with a NUL need the s suffix, or the string would end there. Some literals are split
// because a hex escape swallows following hex digits: "\xAE" "fdp" must not read as \xAEfd.
const std::vector<NameCase>& hostile_names() {
  static const std::vector<NameCase> cases = {
      {"report.pdf", "report.pdf"},
      {"x.tar.gz", "x.tar.gz"},
      {"../../etc/passwd", "passwd"},
      {"../", "download"},
      {"/etc/shadow", "shadow"},
      {"/", "download"},
      {"..\\..\\Windows\\system.ini", "system.ini"},
      {"C:\\Users\\me\\file.doc", "file.doc"},
      {"a\\b/c.txt", "c.txt"},
      {"dir/sub/", "download"},
      {"a\0b.txt"s, "a_b.txt"},
      {"\0"s, "_"},
      {"line\nbreak\r\t.txt", "line_break__.txt"},
      {"bell\x07\x1B[31m.txt", "bell__[31m.txt"},
      {"del\x7F.txt", "del_.txt"},
      {".bashrc", "bashrc"},
      {"..hidden.txt", "hidden.txt"},
      {".", "download"},
      {"..", "download"},
      {"...", "download"},
      {". . .", "download"},
      {"", "download"},
      {"   ", "download"},
      {"  .. name.txt", "name.txt"},
      {"\xE3\x80\x80wide space.txt", "wide space.txt"},        // U+3000 first
      {"\xC2\xA0nbsp.txt", "nbsp.txt"},                          // U+00A0 first
      {"trailing dot.", "trailing dot."},
      {"\xFF\xFEname.txt", "\xEF\xBF\xBD\xEF\xBF\xBDname.txt"},  // stray bytes
      {"caf\xC3", "caf\xEF\xBF\xBD"},                            // cut sequence
      {"\xED\xA0\x80.txt", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.txt"},  // a surrogate
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},  // 日本.txt
      {"%2e%2e%2fescape.txt", "%2e%2e%2fescape.txt"},  // stays text, never decoded
      // Bidirectional formatting would make "invoice<RLO>fdp.exe" read as "invoiceexe.pdf".
      {"invoice\xE2\x80\xAE" "fdp.exe", "invoice_fdp.exe"},                       // U+202E RLO
      {"\xE2\x80\xAA" "a\xE2\x80\xAB" "b\xE2\x80\xAC" "c\xE2\x80\xAD.txt", "_a_b_c_.txt"},  // U+202A-D
      {"x\xE2\x81\xA6" "y\xE2\x81\xA7" "z\xE2\x81\xA8" "w\xE2\x81\xA9.txt", "x_y_z_w_.txt"},  // U+2066-9
      {"report\xE2\x81\xA6.txt\xE2\x81\xA9.exe", "report_.txt_.exe"},
      // Neighbours that are not formatting characters stay.
      {"a\xE2\x80\xA9" "b\xE2\x80\xAF" "c\xE2\x81\xA5" "d\xE2\x81\xAA.txt",
       "a\xE2\x80\xA9" "b\xE2\x80\xAF" "c\xE2\x81\xA5" "d\xE2\x81\xAA.txt"},
      // C1 controls, NEL included, as the C0 ones.
      {"c1\xC2\x80\xC2\x9B" "31m\xC2\x9F.txt", "c1__31m_.txt"},
      {"\xC2\x85next.txt", "_next.txt"},
      {"latin\xC2\xA0\xC2\xA1.txt", "latin\xC2\xA0\xC2\xA1.txt"},  // U+00A0, U+00A1 stay
  };
  return cases;
}

TEST(SafeFileName, HostileNamesBecomeOneHarmlessComponent) {
  for (const auto& c : hostile_names()) {
    const std::string name = safe_file_name(c.suggested);
    EXPECT_EQ(name, c.expected) << "suggested: " << c.suggested;
    // Also guards the table: a row whose expected name broke the general rules would fail here
    // even if the function agreed with it.
    expect_harmless(name, c.suggested);
  }
}

TEST(SafeFileName, LongNamesAreCutBetweenCharactersWithTheExtensionKept) {
  struct LongCase {
    const char* what;
    std::string suggested;
    std::string_view ends_with;
  };
  // The inputs mix 1-, 3- and 4-byte characters, so the limit can fall inside a character. With no
  // extension, the ending to look for is the repeated character itself, which a cut in its middle
  // would damage.
  const std::vector<LongCase> cases = {
      {"300 ASCII bytes", repeat("a", 300) + ".txt", ".txt"},
      {"300 bytes of CJK", repeat("\xE6\x97\xA5", 100) + ".txt", ".txt"},
      {"4-byte characters", repeat("\xF0\x9F\x98\x80", 80) + ".png", ".png"},
      {"two-part extension", repeat("b", 300) + ".tar.gz", ".tar.gz"},
      {"no extension", repeat("c", 300), "c"},
      {"CJK without extension", repeat("\xE6\x97\xA5", 100), "\xE6\x97\xA5"},
  };
  for (const auto& c : cases) {
    const std::string name = safe_file_name(c.suggested);
    expect_harmless(name, c.what);
    // A UTF-8 character has at most 4 bytes, so cutting at a boundary wastes at most 3. A result
    // of kMaxNameBytes - 4 or less means a whole further character would have fitted.
    EXPECT_GT(name.size(), kMaxNameBytes - 4) << c.what << ": cut more than one character";
    EXPECT_TRUE(std::string_view(name).ends_with(c.ends_with)) << c.what << ": " << name;
  }
  // Exactly at the limit, nothing changes.
  const std::string fits = repeat("d", kMaxNameBytes - 4) + ".txt";
  // The stem of kMaxNameBytes - 4 bytes plus the 4 bytes of ".txt" makes exactly the limit.
  EXPECT_EQ(safe_file_name(fits), fits);
}

TEST(SafeFileName, AnOverlongLastPartIsNotKeptAsAnExtension) {
  const std::string name = safe_file_name("a." + repeat("b", 300));
  // The 300 letters after the dot are cut like ordinary text: 2 bytes for "a." and kMaxNameBytes -
  // 2 letters fill the limit exactly.
  EXPECT_EQ(name, "a." + repeat("b", kMaxNameBytes - 2));
}

TEST(ExtensionOf, FindsTheTypeARepeatNumberGoesInFrontOf) {
  // A two-part extension needs a whole middle part equal to "tar" in either case, with a name
  // before it, so "x.star.gz" gives just ".gz". A lone leading dot, a trailing dot and a 40-letter
  // last part give no extension.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.pdf", ".pdf"},
      {"x.tar.gz", ".tar.gz"},
      {"x.TAR.XZ", ".TAR.XZ"},
      {"x.tar", ".tar"},
      {"tar.gz", ".gz"},  // "tar" is the name here
      {"a.b.c", ".c"},
      {"archive.v1.2.zip", ".zip"},
      {"x.star.gz", ".gz"},
      {"README", ""},
      {"name.", ""},
      {".bashrc", ""},
      {"a." + repeat("e", 40), ""},
  };
  for (const auto& [name, ext] : cases) EXPECT_EQ(extension_of(name), ext) << name;
}

TEST(NumberedName, GoesBeforeTheWholeExtension) {
  struct Case {
    std::string name;
    int n;
    std::string expected;
  };
  // The mark goes where extension_of splits the name: "x.tar.gz" becomes "x" + " (1)" + ".tar.gz".
  // With no extension it goes at the end, even after a trailing dot.
  const std::vector<Case> cases = {
      {"report.pdf", 1, "report (1).pdf"},
      {"report.pdf", 12, "report (12).pdf"},
      {"x.tar.gz", 1, "x (1).tar.gz"},
      {"x.tar.bz2", 2, "x (2).tar.bz2"},
      {"a.b.c", 1, "a.b (1).c"},
      {"README", 1, "README (1)"},
      {".bashrc", 1, ".bashrc (1)"},  // only a leading dot: no extension
      {"name.", 3, "name. (3)"},
  };
  for (const auto& c : cases) EXPECT_EQ(numbered_name(c.name, c.n), c.expected) << c.name;
}

TEST(NumberedName, StaysWithinTheLimitForLongNames) {
  for (const std::string& suggested :
       {repeat("a", 300) + ".txt", repeat("\xE6\x97\xA5", 100) + ".tar.gz", repeat("z", 300)}) {
    // Sanitizing first gives a name at or within 3 bytes of the limit, so the mark fits only if
    // the stem is shortened again.
    const std::string name = safe_file_name(suggested);
    // The mark grows from 4 bytes for " (1)" to 7 for " (9999)", so the stem must give way by
    // different amounts.
    for (int n : {1, 9, 10, 9999}) {
      const std::string numbered = numbered_name(name, n);
      expect_harmless(numbered, suggested.substr(0, 8) + " n=" + std::to_string(n));
      const std::string mark = " (" + std::to_string(n) + ")";
      // Looks for mark and extension as one piece, which shows that the shortening took from the
      // stem and left both whole. For the name of z's the extension is empty and the mark alone is
      // sought.
      EXPECT_NE(numbered.find(mark + std::string(extension_of(name))), std::string::npos) << numbered;
      EXPECT_NE(numbered, name);
    }
  }
}

TEST(ChooseFileName, NeverNamesAFileThatExists) {
  struct Case {
    std::string suggested;
    std::set<std::string> existing;
    std::string expected;
  };
  // The plain name is preferred whenever it is free, even if "report (1).pdf" exists; otherwise
  // the lowest free number wins. Existing names are matched against the sanitized form, so
  // "../../x.tar.gz" collides with "x.tar.gz".
  const std::vector<Case> cases = {
      {"report.pdf", {}, "report.pdf"},
      {"report.pdf", {"report.pdf"}, "report (1).pdf"},
      {"report.pdf", {"report.pdf", "report (1).pdf"}, "report (2).pdf"},
      {"report.pdf", {"report (1).pdf"}, "report.pdf"},
      {"x.tar.gz", {"x.tar.gz"}, "x (1).tar.gz"},
      {"../../x.tar.gz", {"x.tar.gz", "x (1).tar.gz"}, "x (2).tar.gz"},
      {"...", {"download"}, "download (1)"},
      {"/etc/passwd", {"passwd"}, "passwd (1)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    // The callback returns true for a name that is taken. It also records the names it is asked
    // about, for the checks below.
    const auto chosen = choose_file_name(c.suggested, [&](std::string_view name) {
      asked.emplace_back(name);
      return c.existing.count(std::string(name)) > 0;
    });
    ASSERT_TRUE(chosen) << c.suggested;
    EXPECT_EQ(*chosen, c.expected) << c.suggested;
    // The name returned must be the last one checked, so no name is handed out without having been
    // asked about.
    EXPECT_EQ(asked.back(), *chosen);
    for (const auto& name : asked) expect_harmless(name, c.suggested);
  }
}

TEST(ChooseFileName, OnlyHarmlessNamesReachTheFileSystemCheck) {
  for (const auto& c : hostile_names()) {
    int calls = 0;
    const auto chosen = choose_file_name(c.suggested, [&](std::string_view name) {
      expect_harmless(std::string(name), c.suggested);
      return ++calls < 3;  // the first two are taken
    });
    ASSERT_TRUE(chosen);
    // The counter reaches 3 on the call that returns false, so the search must stop at the first
    // free name and not ask again.
    EXPECT_EQ(calls, 3);
  }
}

TEST(ChooseFileName, GivesUpAfterABoundedNumberOfTries) {
  int calls = 0;
  std::set<std::string> seen;
  const auto chosen = choose_file_name("busy.txt", [&](std::string_view name) {
    ++calls;
    seen.emplace(name);
    // Every name is reported as taken, so only the limit on tries can end the search.
    return true;
  });
  EXPECT_FALSE(chosen);
  // The unnumbered name counts as one of the tries.
  EXPECT_EQ(calls, kMaxTries);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kMaxTries));  // every try a new name
}

}  // namespace
