// The one-pass JSON writer against the JSON library's own dump(), which wrote
// every answer before it: the same bytes for every text, the same failure (in
// the library's words) for every text that is not UTF-8.
#include "base/json_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dispatch/call.h"

namespace tavrilo {
namespace {

std::string written_text(const std::string& s) {
  JsonText out;
  out.string(s);
  EXPECT_FALSE(out.failed()) << s;
  return out.take();
}

// What dump() does with the text: its bytes, or its exception's words.
std::string dumped(const std::string& s, bool& failed) {
  failed = false;
  try {
    return ojson(s).dump();
  } catch (const nlohmann::json::exception& e) {
    failed = true;
    return e.what();
  }
}

TEST(JsonText, WritesEveryTextAsTheLibraryDumpsIt) {
  std::vector<std::string> texts = {"", "plain", "\"quoted\"", "back\\slash", "a/b", "\x7f del",
                                    "محمد أحمد", "emoji 😀 and 🏛", "rtl\u200fmark", "\xEF\xBF\xBF",
                                    "\xF4\x8F\xBF\xBF", "mixed \"\\\n\t\x01 عربي 😀",
                                    // the first and last characters of each kind of lead byte
                                    "\xC2\x80\xDF\xBF", "\xE0\xA0\x80\xE1\x80\x80", "\xEC\xBF\xBF\xED\x80\x80",
                                    "\xED\x9F\xBF\xEE\x80\x80", "\xF0\x90\x80\x80"};
  for (int c = 0; c < 0x80; ++c) {
    texts.push_back(std::string(1, static_cast<char>(c)));
    texts.push_back("a" + std::string(1, static_cast<char>(c)) + "b");
  }
  for (const auto& s : texts) {
    bool failed = false;
    const std::string want = dumped(s, failed);
    ASSERT_FALSE(failed) << s;
    EXPECT_EQ(written_text(s), want) << s;
  }
}

TEST(JsonText, ATextThatIsNotUtf8FailsWithTheLibrarysWords) {
  const std::vector<std::string> bad = {
      "\xFF",              // never a UTF-8 byte
      "ab\xC3",            // cut short at the end
      "a\xE2\x82",         // cut short after two of three bytes
      "ok\xC3(",           // a continuation byte missing before ASCII
      "\xC0\xAF",          // an overlong form
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "good é then \x80",  // a continuation byte alone, after valid text
      "عربي\x80",          // a continuation byte alone, after two-byte letters
      "ع\xD8",              // a two-byte letter cut short at the end
      "ع\xD8\xD8\xA7",      // a lead byte where a continuation byte belongs
      "\xE2\x82" "A",      // two of three bytes, then ASCII
      "\xE2\x82\xD8\xA7",   // two of three bytes, then a two-byte letter
      "\xEF\xBF",           // two of three bytes at the end
      "\xE0\x80\x80",       // an overlong three-byte form
      "\xC1\xBF",           // an overlong two-byte form
      "\xED\xBF\xBF",       // the last surrogate
  };
  for (const auto& s : bad) {
    bool failed = false;
    const std::string want = dumped(s, failed);
    ASSERT_TRUE(failed) << s;
    JsonText out;
    out.begin_object();
    out.key("first");
    out.string("fine");
    out.key("bad");
    out.string(s);
    out.key("later");
    out.string("\xFF never reported");
    out.end_object();
    ASSERT_TRUE(out.failed()) << s;
    EXPECT_EQ(*out.error(), want) << s;
  }
}

TEST(JsonText, WritesStructuresNumbersAndLiteralsAsTheLibraryDumpsThem) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  ojson want = ojson::object();
  want["numbers"] = {0, -1, 1, kMin, kMax, 1500000};
  want["counts"] = {std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max()};
  want["flags"] = {true, false};
  want["none"] = nullptr;
  want["empty"] = ojson::object();
  want["list"] = ojson::array();
  want["nested"] = {{{"a", "x"}, {"b", {nullptr, "y"}}}, ojson::object()};
  want["optional"] = {"set", nullptr, 7, nullptr};

  JsonText out;
  out.begin_object();
  out.key("numbers");
  out.begin_array();
  for (std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1}, kMin, kMax, std::int64_t{1500000}})
    out.integer(n);
  out.end_array();
  out.key("counts");
  out.begin_array();
  out.unsigned_integer(0);
  out.unsigned_integer(std::numeric_limits<std::uint64_t>::max());
  out.end_array();
  out.key("flags");
  out.begin_array();
  out.boolean(true);
  out.boolean(false);
  out.end_array();
  out.key("none");
  out.null();
  out.key("empty");
  out.begin_object();
  out.end_object();
  out.key("list");
  out.begin_array();
  out.end_array();
  out.key("nested");
  JsonText inner;
  inner.begin_array();
  inner.begin_object();
  inner.key("a");
  inner.string("x");
  inner.key("b");
  inner.begin_array();
  inner.null();
  inner.string("y");
  inner.end_array();
  inner.end_object();
  inner.begin_object();
  inner.end_object();
  inner.end_array();
  out.raw(inner);
  out.key("optional");
  out.begin_array();
  out.optional_string(std::string("set"));
  out.optional_string(std::nullopt);
  out.optional_integer(7);
  out.optional_integer(std::nullopt);
  out.end_array();
  out.end_object();
  ASSERT_FALSE(out.failed());
  EXPECT_EQ(out.take(), want.dump());
}

// Plain ASCII is read eight bytes at a time: whatever stands at any place
// around a word's edges (an escape, a byte beside one, a character of two to
// four bytes that a word cuts in two, a control byte, bytes that are not
// UTF-8 after plain text), the text is written, or fails, as dump() does it.
TEST(JsonText, TextsAroundTheEdgesOfEightBytesReadAtOnceAreWrittenAsTheLibraryDumpsThem) {
  const std::vector<std::string> pieces = {
      "\"", "\\", "\n", "\t", "\x01", "\x1F", std::string(1, '\0'), " ", "!", "#", "[", "]", "\x7F",
      "\\\"",                // two escapes side by side
      "\xD8\xB9",              // a two-byte letter
      "\xE2\x82\xAC",          // a three-byte character
      "\xF0\x9F\x98\x80",      // a four-byte one
      "\xFF",                  // never a UTF-8 byte
      "\x80",                  // a continuation byte alone
      "\xD8",                  // a letter cut short (at the end when nothing follows)
      "\xE2\x82",              // two bytes of three
      "\xED\xA0\x80",          // a surrogate
      "\xC0\xAF",              // an overlong form
  };
  for (const std::string& piece : pieces) {
    for (std::size_t before = 0; before <= 17; ++before) {
      for (std::size_t after : {0u, 1u, 7u, 8u, 9u, 16u}) {
        std::string s(before, 'a');
        s += piece;
        for (std::size_t i = 0; i < after; ++i) s += static_cast<char>('0' + i % 10);
        bool failed = false;
        const std::string want = dumped(s, failed);
        JsonText out;
        out.string(s);
        ASSERT_EQ(out.failed(), failed) << before << " bytes, then [" << piece << "], then " << after;
        EXPECT_EQ(failed ? *out.error() : out.take(), want) << before << " bytes, then [" << piece << "]";
      }
    }
  }
  // Every byte at every place of the first word and the next one's start.
  for (int byte = 0; byte < 0x100; ++byte) {
    for (std::size_t at = 0; at <= 9; ++at) {
      std::string s = "0123456789abcdef";
      s[at] = static_cast<char>(byte);
      bool failed = false;
      const std::string want = dumped(s, failed);
      JsonText out;
      out.string(s);
      ASSERT_EQ(out.failed(), failed) << "byte " << byte << " at " << at;
      EXPECT_EQ(failed ? *out.error() : out.take(), want) << "byte " << byte << " at " << at;
    }
  }
}

// An answer is written into the buffer the last sent answer gave back: what it
// takes is its own text alone, whatever the buffer held, and a buffer is kept
// only up to its limit.
TEST(JsonText, AnAnswerWrittenIntoAKeptBufferIsItsOwnTextAlone) {
  struct Case {
    const char* what;
    std::size_t given_back;  // the length of the text handed back before
    std::size_t written;     // the length of the next answer's one string
  };
  const std::vector<Case> cases = {
      {"a shorter answer after a long one", 1 << 20, 10},
      {"an empty answer after a long one", 1 << 20, 0},
      {"a longer answer than the kept buffer holds", 1000, 1 << 21},
  };
  for (const auto& c : cases) {
    std::string sent(c.given_back, 'x');
    const std::size_t capacity = sent.capacity();
    give_back_answer_text(std::move(sent));
    JsonText out = JsonText::for_answer();
    EXPECT_EQ(out.size(), 0u) << c.what;
    out.begin_array();
    out.string(std::string(c.written, 'y'));
    out.end_array();
    const std::string text = out.take();
    EXPECT_EQ(text, "[\"" + std::string(c.written, 'y') + "\"]") << c.what;
    EXPECT_GE(text.capacity(), capacity) << c.what << ": the kept memory is written into";
    give_back_answer_text(std::string());  // leaves the kept buffer as it is
  }
  // What the answers said is gone from the kept memory: a long one, then a
  // short one written into the same memory, each given back in turn.
  for (std::size_t length : {std::size_t{1} << 20, std::size_t{10}}) {
    JsonText out = JsonText::for_answer();
    out.string(std::string(length, 'z'));
    give_back_answer_text(out.take());
  }
  const std::string kept = JsonText::for_answer().take();
  ASSERT_GE(kept.capacity(), std::size_t{1} << 20);
  const std::string_view memory(kept.data(), kept.capacity());
  EXPECT_EQ(memory.find_first_not_of('\0'), std::string_view::npos) << "the kept memory holds an answer's bytes";
  std::string huge;
  huge.reserve(kKeptAnswerBytes + 1);
  give_back_answer_text(std::move(huge));
  EXPECT_LE(JsonText::for_answer().take().capacity(), kKeptAnswerBytes) << "a buffer past the limit is let go";
}

}  // namespace
}  // namespace tavrilo
