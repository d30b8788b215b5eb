#include "base/json_text.h"

#include <array>
#include <charconv>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/secret.h"

namespace tavrilo {
namespace {

// Bjoern Hoehrmann's UTF-8 decoder (http://bjoern.hoehrmann.de/utf-8/decoder/dfa/),
// the one the JSON library's writer uses, so that the same texts fail at the
// same byte: the character class of each byte, then the state transitions.
constexpr std::uint8_t kUtf8Accept = 0;
constexpr std::uint8_t kUtf8Reject = 1;
constexpr std::array<std::uint8_t, 400> kUtf8Dfa = {{
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 00..1F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 20..3F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 40..5F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 60..7F
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,  // 80..9F
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  // A0..BF
    8, 8, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // C0..DF
    0xA, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x4, 0x3, 0x3,                  // E0..EF
    0xB, 0x6, 0x6, 0x6, 0x5, 0x8, 0x8, 0x8, 0x8, 0x8, 0x8, 0x8, 0x8, 0x8, 0x8, 0x8,                  // F0..FF
    0x0, 0x1, 0x2, 0x3, 0x5, 0x8, 0x7, 0x1, 0x1, 0x1, 0x4, 0x6, 0x1, 0x1, 0x1, 0x1,                  // s0..s0
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1,  // s1..s2
    1, 2, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1,  // s3..s4
    1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1,  // s5..s6
    1, 3, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // s7..s8
}};

std::string json_text_hex_byte(std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[byte >> 4], kDigits[byte & 0xF]};
}

// What needs more than copying among the ASCII bytes: quotes, backslashes and
// the control characters.
constexpr std::array<bool, 128> kJsonTextSpecial = [] {
  std::array<bool, 128> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['"'] = true;
  t['\\'] = true;
  return t;
}();

// Eight bytes of a text, read in one step.
std::uint64_t json_text_word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether each of eight bytes is ASCII and copied as it is (no quote, no
// backslash, no control character), tested all at once: a byte's top bit is
// set after subtracting 0x20 from it when it is below 0x20, and after
// subtracting one when it is zero (the quote and the backslash made zero by
// the XOR); a borrow into the next byte only sets more top bits, so a word
// passes only when every byte does.
bool json_text_plain_word(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101'0101'0101'0101ULL;
  constexpr std::uint64_t kTops = 0x8080'8080'8080'8080ULL;
  const std::uint64_t hits = (word - kOnes * 0x20) | ((word ^ (kOnes * '"')) - kOnes) |
                             ((word ^ (kOnes * '\\')) - kOnes);
  return (((hits & ~word) | word) & kTops) == 0;
}

// The one buffer kept between answers. The answer is written on a command
// thread and sent from another (the runner's main thread, the window's main
// loop), so it is handed over under a lock.
std::mutex kept_answer_mutex;
std::string kept_answer;

}  // namespace

JsonText JsonText::for_answer() {
  JsonText out;
  std::lock_guard lock(kept_answer_mutex);
  out.out_.swap(kept_answer);
  return out;
}

void give_back_answer_text(std::string text) {
  if (text.capacity() > kKeptAnswerBytes) return;
  std::lock_guard lock(kept_answer_mutex);
  if (text.capacity() <= kept_answer.capacity()) return;
  // The buffer outlives the answer, through a lock of the vault too: what the
  // answer said is wiped before it is kept (a few ms for the longest lists).
  // Only the text itself: an answer is only ever appended to, from the start of
  // a buffer whose every earlier text was wiped when it came back, so nothing
  // past its end was written. Wiping the whole memory instead cost every small
  // answer after a long list the wipe of megabytes, on the window's main loop.
  wipe(text.data(), text.size());
  text.clear();
  kept_answer.swap(text);
}

void JsonText::fail(std::string why) {
  if (!error_) error_ = "[json.exception.type_error.316] " + std::move(why);
}

// Twenty-four digits hold any 64-bit integer with its sign, so to_chars never runs out of room.
template <class Integer>
void JsonText::decimal(Integer v) {
  separate();
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
  (void)ec;
  out_.append(digits, end);
}

void JsonText::integer(std::int64_t v) { decimal(v); }

void JsonText::unsigned_integer(std::uint64_t v) { decimal(v); }

void JsonText::string(std::string_view s) {
  separate();
  if (error_) return;
  out_ += '"';
  std::uint8_t state = kUtf8Accept;
  std::size_t run = 0;  // the start of the bytes copied as they are, not yet appended
  // Where the next eight bytes may be tested at once: after a word that held
  // something else, its bytes are read one by one to its end first.
  std::size_t next_word = 0;
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Plain ASCII (ids, dates, Latin names and numbers) eight bytes at a time,
    // between two characters only: inside one the decoder reads on.
    if (state == kUtf8Accept && i >= next_word) {
      while (i + 8 <= n && json_text_plain_word(json_text_word(s.data() + i))) i += 8;
      // Fewer than eight bytes left: the text's last eight, read again where they overlap.
      if (i < n && i + 8 > n && n >= 8 && json_text_plain_word(json_text_word(s.data() + n - 8))) i = n;
      next_word = i + 8;
      if (i == n) break;
    }
    const auto byte = static_cast<std::uint8_t>(s[i]);
    if (state == kUtf8Accept && byte < 0x80) {
      if (!kJsonTextSpecial[byte]) continue;
      out_.append(s.data() + run, i - run);
      run = i + 1;
      switch (byte) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default: {
          static constexpr char kLower[] = "0123456789abcdef";
          const char esc[6] = {'\\', 'u', '0', '0', kLower[byte >> 4], kLower[byte & 0xF]};
          out_.append(esc, sizeof esc);
        }
      }
      continue;
    }
    // A whole two-byte character (every Arabic letter) or a three-byte one
    // outside the lead bytes that limit their second byte, read in one step.
    if (state == kUtf8Accept && i + 1 < n && (static_cast<std::uint8_t>(s[i + 1]) & 0xC0u) == 0x80u) {
      if (byte >= 0xC2 && byte <= 0xDF) {
        i += 1;
        continue;
      }
      if (byte >= 0xE1 && byte <= 0xEF && byte != 0xED && i + 2 < n &&
          (static_cast<std::uint8_t>(s[i + 2]) & 0xC0u) == 0x80u) {
        i += 2;
        continue;
      }
    }
    // A byte of a character beyond ASCII, or one after an unfinished sequence:
    // the decoder decides; every character it accepts is copied as it is.
    state = kUtf8Dfa[256u + static_cast<std::size_t>(state) * 16u + kUtf8Dfa[byte]];
    if (state == kUtf8Reject) {
      fail("invalid UTF-8 byte at index " + std::to_string(i) + ": 0x" + json_text_hex_byte(byte));
      return;
    }
  }
  if (state != kUtf8Accept) {
    fail("incomplete UTF-8 string; last byte: 0x" + json_text_hex_byte(static_cast<std::uint8_t>(s.back())));
    return;
  }
  out_.append(s.data() + run, n - run);
  out_ += '"';
}

}  // namespace tavrilo
