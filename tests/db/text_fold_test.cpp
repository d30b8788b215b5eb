// Folding and natural order: every example the search and the list sorts rely on.
#include "db/text_fold.h"

#include <gtest/gtest.h>

#include <random>

#include <functional>

namespace tavrilo {
namespace {

struct FoldCase {
  const char* routine;
  std::function<std::string(std::string_view)> f;
  std::string input;
  std::string expected;
};

std::string normalize(std::string_view s) { return db::normalize_search_text(s); }
std::string digits(std::string_view s) { return db::fold_arabic_digits(s); }
std::string ascii_digits(std::string_view s) { return db::keep_ascii_digits(s); }
std::string qx_digits(std::string_view s) { return db::keep_ascii_digits(db::fold_arabic_digits(s)); }
std::string like(std::string_view s) { return db::build_like_pattern(s); }
std::string letters(std::string_view s) { return db::fold_arabic_letters(s); }

TEST(TextFold, Examples) {
  const FoldCase cases[] = {
      {"normalize", normalize, "  أحمد   محمّد  ", "احمد محمد"},
      {"normalize", normalize, "مدرسة", "مدرسه"},
      {"normalize", normalize, "مصطفى", "مصطفي"},
      {"normalize", normalize, "آمنة", "امنه"},
      {"normalize", normalize, "ـمـحـمـد", "محمد"},
      {"normalize", normalize, "٠١٢٣", "0123"},
      {"normalize", normalize, "۰۱۲۳", "0123"},
      {"normalize", normalize, "ABC  Def", "abc def"},
      {"normalize", normalize, "ÄÖ", "äö"},
      {"normalize", normalize, "", ""},
      {"normalize", normalize, "   ", ""},
      // A NUL is a word's end: the database's LIKE would stop reading at it.
      {"normalize", normalize, std::string("C-1\0محمد", 12), "c-1 محمد"},
      {"normalize", normalize, std::string("\0a\0\0b\0", 6), "a b"},
      // Marks go before the split, so a word of tatweel leaves no double space.
      {"normalize", normalize, "a \u0640 b", "a b"},
      // Every kind of Unicode white space separates words.
      {"normalize", normalize, "a\t\n\u00A0\u2003\u3000b\u202F", "a b"},
      // Full lower-casing: the capital sigma at the end of a word becomes final.
      {"normalize", normalize, "ΟΔΟΣ ΟΔΟΣ", "οδος οδος"},
      {"normalize", normalize, "İstanbul", "i\u0307stanbul"},
      {"normalize", normalize, "Ǆ", "ǆ"},
      // Not folded: hamza forms other than alef, Persian letters, other digits.
      {"normalize", normalize, "ؤئء یک", "ؤئء یک"},
      {"normalize", normalize, "\u0966\u0967", "\u0966\u0967"},
      {"normalize", normalize, "إٱأآ", "اااا"},
      {"normalize", normalize, "\u0670\u065F\u064B", ""},
      {"letters", letters, "مُحَمَّد ٣", "محمد ٣"},
      {"digits", digits, "ت ٤٥", "ت 45"},
      {"keep digits", ascii_digits, "+1 (2) 3-5", "1235"},
      {"keep digits", ascii_digits, "١٢", ""},
      {"qx_digits", qx_digits, "٠١٢ab3", "0123"},
      {"qx_digits", qx_digits, "١٢-٣ab", "123"},
      {"like", like, "", "%%"},
      {"like", like, "abc", "%abc%"},
      {"like", like, "50%_x\\y", "%50\\%\\_x\\\\y%"},
      {"like", like, "أحمد_١", "%أحمد\\_١%"},
  };
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + ": " + c.input);
    EXPECT_EQ(c.f(c.input), c.expected);
  }
}

TEST(TextFold, InvalidUtf8ReadsAsReplacementCharacters) {
  EXPECT_FALSE(db::is_valid_utf8("\xff"));
  EXPECT_FALSE(db::is_valid_utf8("\xc0\x80"));          // overlong
  EXPECT_FALSE(db::is_valid_utf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(db::is_valid_utf8("\xe2\x82"));          // cut short
  EXPECT_TRUE(db::is_valid_utf8("أحمد \xf0\x9f\x98\x80"));
  // Two-byte characters, read in one step: a lead byte needs its continuation.
  EXPECT_TRUE(db::is_valid_utf8("\xc2\x80\xdf\xbf"));
  EXPECT_FALSE(db::is_valid_utf8("ok\xc3("));
  EXPECT_FALSE(db::is_valid_utf8("ok\xc3"));
  EXPECT_FALSE(db::is_valid_utf8("\xd8\xa7\x80"));  // a stray continuation after a letter
  EXPECT_FALSE(db::is_valid_utf8("\xc1\xbf"));      // overlong
  EXPECT_EQ(db::normalize_search_text("A\xff" "B"), "a\uFFFDb");
}

TEST(TextFold, OptionalTextIsTrimmedAndEmptyBecomesAbsent) {
  using O = std::optional<std::string>;
  EXPECT_EQ(db::normalize_optional_text(std::nullopt), std::nullopt);
  EXPECT_EQ(db::normalize_optional_text(O("   ")), std::nullopt);
  EXPECT_EQ(db::normalize_optional_text(O("\u00A0")), std::nullopt);
  EXPECT_EQ(db::normalize_optional_text(O("")), std::nullopt);
  EXPECT_EQ(db::normalize_optional_text(O("  x y  ")), O("x y"));
  EXPECT_EQ(db::normalize_optional_text(O("\u2003أحمد  علي\t\n")), O("أحمد  علي"));
  EXPECT_EQ(db::normalize_optional_text(O("a\u00A0")), O("a"));
}

TEST(TextFold, TakeDigitRunConsumesOnlyTheDigits) {
  std::string_view cursor = "0123ab";
  EXPECT_EQ(db::take_digit_run(cursor), "0123");
  EXPECT_EQ(cursor, "ab");
  EXPECT_EQ(db::take_digit_run(cursor), "");
  EXPECT_EQ(cursor, "ab");
  std::string_view end = "99";
  EXPECT_EQ(db::take_digit_run(end), "99");
  EXPECT_TRUE(end.empty());
}

TEST(NaturalOrder, Comparisons) {
  using O = std::strong_ordering;
  const struct {
    const char* a;
    const char* b;
    O expected;
  } cases[] = {
      {"قضية 2", "قضية 10", O::less},
      {"a007", "a7", O::equal},
      {"Case 10", "case 10", O::equal},
      {"أحمد", "احمد", O::equal},
      {"a", "a1", O::less},
      {"10", "9a", O::greater},
      {"a01b", "a1c", O::less},
      {"z", "ا", O::less},
      {"١٠", "10", O::equal},
      {"0", "00", O::equal},
      {"", "", O::equal},
      {"", "a", O::less},
      {" 1", "1", O::equal},  // folding trims
      {"a 1", "a1", O::less},  // the space sorts before digits
      {"1", "a", O::less},    // digits before Latin letters
      {"123456789012345678901234567890", "123456789012345678901234567891", O::less},  // no overflow
      {"x99999999999999999999", "x100000000000000000000", O::less},
      {"é", "f", O::greater},  // code point order outside digit runs
      {"محمد", "مُحمّد", O::equal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(db::compare_natural(c.a, c.b), c.expected);
    const O reverse = c.expected == O::less ? O::greater : c.expected == O::greater ? O::less : O::equal;
    EXPECT_EQ(db::compare_natural(c.b, c.a), reverse);
    // The list sorts compare keys byte by byte: the same order.
    EXPECT_EQ(db::natural_sort_key_of(c.a) <=> db::natural_sort_key_of(c.b), c.expected);
  }
}

// Keys compared byte by byte order every pair of texts as the natural
// comparison does: texts of digit runs (with leading zeros, long ones), the
// bytes just below and above the digits, letters, and Arabic.
TEST(NaturalOrder, SortKeysOrderAsTheComparison) {
  const std::vector<std::string> pieces = {"0", "00", "7", "007", "10", "9", "99999999999", "/", ":", "a", "Z", " ",
                                           "-", "ق", "٣", "é", "\x7f"};
  std::mt19937 rng(7);
  std::vector<std::string> texts = {""};
  for (int i = 0; i < 400; ++i) {
    std::string t;
    for (int n = static_cast<int>(rng() % 5); n >= 0; --n) t += pieces[rng() % pieces.size()];
    texts.push_back(t);
  }
  for (const auto& a : texts) {
    const std::string fa = db::normalize_search_text(a);
    const std::string ka = db::natural_sort_key(fa);
    for (const auto& b : texts) {
      const std::string fb = db::normalize_search_text(b);
      ASSERT_EQ(ka <=> db::natural_sort_key(fb), db::compare_natural_folded(fa, fb)) << a << " vs " << b;
    }
  }
}

TEST(NaturalOrder, KeysFoldedIntoReusedBuffersAreTheKeysOfEachText) {
  // A list folds every row's key into one reused buffer and appends the keys
  // one after another: a longer text before a shorter one, the lower-casing
  // of ICU after a plain one, must leave nothing of the one before.
  const std::vector<std::string> texts = {"محمد أحمد عبد الله 12", "K-7", "ΟΔΟΣ ΟΔΟΣ", "a", "", "İstanbul 007",
                                          "  مدرسة   ٣٤  ", "Client 10", "ـ"};
  std::string folded = "left over from an earlier row";
  std::string keys;
  std::string expected_keys;
  for (const auto& t : texts) {
    SCOPED_TRACE(t);
    db::normalize_search_text_into(t, folded);
    EXPECT_EQ(folded, db::normalize_search_text(t));
    db::append_natural_sort_key(folded, keys);
    expected_keys += db::natural_sort_key_of(t);
    EXPECT_EQ(keys, expected_keys);
  }
}

TEST(NaturalOrder, TheOrderOfKeysIsTheirStableOrderByRankKeyAndTie) {
  // Keys sorted by their first bytes after what all of them share must still
  // order as whole keys: keys that share long prefixes, that end inside those
  // bytes or are a prefix of another, the zero bytes of a digit run's length,
  // equal keys (kept in their order, or by their ties) and ranks.
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    std::vector<int> ranks;
    std::vector<std::string> ties;
  };
  const Case cases[] = {
      {"no keys", {}, {}, {}},
      {"one key", {"K-1"}, {}, {}},
      {"numbers after a shared prefix", {"K-2005/41", "K-2005/8", "K-2005/041", "K-2004/900", "K-2005/41"}, {}, {}},
      {"keys ending inside the first bytes compared", {"ab", "a", "abc", "", "a", "ab 1", "ab 01", "abcdefghij"}, {}, {}},
      {"the shared prefix is a whole key", {"client", "client 2", "client", "client 10", "client 1"}, {}, {}},
      {"ranks before keys", {"b", "a", "b", "a", "c"}, {1, 1, 0, 0, 1}, {}},
      {"ties order keys that fold alike", {"ت-2", "ت-02", "ت-2", "ت-1"}, {0, 0, 1, 0}, {"z", "b", "a", "y"}},
      {"Arabic names with long shared words", {"محمد أحمد", "محمد احمد", "محمد", "محمد أحمد 2", "محمود"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> keys;
    for (const auto& t : c.texts) keys.push_back(db::natural_sort_key_of(t));
    std::vector<std::uint32_t> want(keys.size());
    for (std::uint32_t i = 0; i < want.size(); ++i) want[i] = i;
    std::stable_sort(want.begin(), want.end(), [&](std::uint32_t x, std::uint32_t y) {
      const int rx = c.ranks.empty() ? 0 : c.ranks[x], ry = c.ranks.empty() ? 0 : c.ranks[y];
      if (rx != ry) return rx < ry;
      if (keys[x] != keys[y]) return keys[x] < keys[y];
      return !c.ties.empty() && c.ties[x] < c.ties[y];
    });
    EXPECT_EQ(db::natural_order(keys, c.ranks, c.ties), want);
  }
  // Random keys of pieces that make digit runs, zero bytes and shared prefixes.
  const std::vector<std::string> pieces = {"0", "7", "10", "K-", "K-2005/", "a", "A", " ", "ق", "\x01", "zz"};
  std::mt19937 rng(11);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> keys;
    std::vector<int> ranks;
    for (int i = 0; i < 300; ++i) {
      std::string t = round % 2 ? "K-2005/" : "";
      for (int n = static_cast<int>(rng() % 4); n >= 0; --n) t += pieces[rng() % pieces.size()];
      keys.push_back(db::natural_sort_key_of(t));
      ranks.push_back(static_cast<int>(rng() % 2));
    }
    std::vector<std::uint32_t> want(keys.size());
    for (std::uint32_t i = 0; i < want.size(); ++i) want[i] = i;
    std::stable_sort(want.begin(), want.end(), [&](std::uint32_t x, std::uint32_t y) {
      if (ranks[x] != ranks[y]) return ranks[x] < ranks[y];
      return keys[x] < keys[y];
    });
    ASSERT_EQ(db::natural_order(keys, ranks), want) << "round " << round;
  }
}

TEST(NaturalOrder, FoldingTakesEveryByteThatIsNoCharacterAsTheReplacementCharacter) {
  // A byte that is no character grows to the three bytes of U+FFFD, the most
  // any byte grows: texts made only of such bytes, or of them and spaces.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string text;
    std::string folded;
  };
  const Case cases[] = {
      {std::string(40, '\xFF'), [&] { std::string s; for (int i = 0; i < 40; ++i) s += r; return s; }()},
      {"\xFF \xC3 \x80", r + " " + r + " " + r},
      {" \xFF\xFE\t\xE0\x80", r + r + " " + r + r},
      {"\xD9\x8B\xFF\xD8\xA3", r + "\xD8\xA7"},  // a mark dropped, alef folded
  };
  std::string folded = "left over";
  for (const Case& c : cases) {
    db::normalize_search_text_into(c.text, folded);
    EXPECT_EQ(folded, c.folded);
    EXPECT_EQ(db::normalize_search_text(c.text), c.folded);
  }
}

struct Row {
  std::string name;
  bool archived;
  int query_position;
};

TEST(NaturalOrder, ListSortsAreStable) {
  // The client list: by full name only, equal names keep their query order.
  std::vector<Row> clients = {{"Client 10", false, 0}, {"client 9", false, 1}, {"Client 9", true, 2}};
  db::stable_sort_natural(clients, [](const Row& r) -> std::string_view { return r.name; });
  ASSERT_EQ(clients.size(), 3u);
  EXPECT_EQ(clients[0].name, "client 9");
  EXPECT_EQ(clients[1].name, "Client 9");
  EXPECT_EQ(clients[2].name, "Client 10");

  // The case list: active first, then by number.
  std::vector<Row> cases = {{"1", true, 0}, {"2", false, 1}, {"قضية ١٠", false, 2}, {"قضية 9", false, 3}};
  db::stable_sort_natural(
      cases, [](const Row& r) -> std::string_view { return r.name; }, [](const Row& r) { return r.archived ? 1 : 0; });
  std::vector<int> order;
  for (const Row& r : cases) order.push_back(r.query_position);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0}));
}

}  // namespace
}  // namespace tavrilo
