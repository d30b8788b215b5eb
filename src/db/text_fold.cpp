#include "db/text_fold.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace tavrilo::db {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t cp;
  std::size_t length;
  bool valid;
};

// One code point of UTF-8 at `s[i]`; an invalid sequence reads as one byte of U+FFFD.
Decoded decode(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1Fu, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0Fu, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07u, min = 0x10000;
  } else {
    return {kReplacement, 1, false};
  }
  if (i + need >= s.size()) return {kReplacement, 1, false};
  for (std::size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0u) != 0x80u) return {kReplacement, 1, false};
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kReplacement, 1, false};
  return {cp, need + 1, true};
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Calls f(code point) for each code point of the text.
template <class F>
void for_each_code_point(std::string_view s, F f) {
  for (std::size_t i = 0; i < s.size();) {
    Decoded d = decode(s, i);
    f(d.cp);
    i += d.length;
  }
}

char32_t fold_digit(char32_t cp) {
  if (cp >= 0x0660 && cp <= 0x0669) return U'0' + (cp - 0x0660);
  if (cp >= 0x06F0 && cp <= 0x06F9) return U'0' + (cp - 0x06F0);
  return cp;
}

constexpr char32_t kRemoved = 0xFFFFFFFF;

// The letter folding of one code point; kRemoved for the marks that disappear.
constexpr char32_t fold_arabic_letter(char32_t cp) {
  if ((cp >= 0x064B && cp <= 0x065F) || cp == 0x0640 || cp == 0x0670) return kRemoved;
  switch (cp) {
    case 0x0622:
    case 0x0623:
    case 0x0625:
    case 0x0671:
      return 0x0627;
    case 0x0629:
      return 0x0647;
    case 0x0649:
      return 0x064A;
    default:
      return cp;
  }
}

// Every code point the folding changes lies from U+0622 to U+0671: those are
// read from a table, made once from the rule above, and every other is itself.
constexpr char32_t kFoldedFirst = 0x0622;
constexpr char32_t kFoldedLast = 0x0671;
constexpr std::array<char32_t, kFoldedLast - kFoldedFirst + 1> kFoldedLetters = [] {
  std::array<char32_t, kFoldedLast - kFoldedFirst + 1> table{};
  for (char32_t cp = kFoldedFirst; cp <= kFoldedLast; ++cp) table[cp - kFoldedFirst] = fold_arabic_letter(cp);
  return table;
}();

char32_t fold_letter(char32_t cp) {
  if (cp < kFoldedFirst || cp > kFoldedLast) return cp;
  return kFoldedLetters[cp - kFoldedFirst];
}

// The White_Space property (a fixed list in Unicode since 6.3).
bool is_white_space(char32_t cp) {
  if (cp <= 0x20) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
  if (cp < 0x85) return false;
  return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
         cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// True when the code point is certainly left alone by lower-casing, without
// asking ICU: the Arabic blocks have no case.
bool caseless_fast(char32_t cp) {
  return (cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) || (cp >= 0x08A0 && cp <= 0x08FF) ||
         (cp >= 0xFB50 && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF);
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Full Unicode lower-casing in the root locale (final sigma included).
std::string lower_with_icu(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                            status);
  if (U_FAILURE(status)) return text;  // cannot happen for valid UTF-8; keep the folded text
  return out;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    // ASCII and the two-byte characters (every Arabic letter) in one step: a
    // lead byte C2..DF and one continuation byte are always a valid character.
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (static_cast<unsigned char>(text[i + 1]) & 0xC0u) == 0x80u) {
      i += 2;
      continue;
    }
    Decoded d = decode(text, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

std::string fold_arabic_digits(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](char32_t cp) { append_utf8(out, fold_digit(cp)); });
  return out;
}

std::string fold_arabic_letters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](char32_t cp) {
    char32_t f = fold_letter(cp);
    if (f != kRemoved) append_utf8(out, f);
  });
  return out;
}

std::string keep_ascii_digits(std::string_view text) {
  std::string out;
  for (char c : text)
    if (is_ascii_digit(c)) out.push_back(c);
  return out;
}

std::string normalize_search_text(std::string_view text) {
  std::string out;
  normalize_search_text_into(text, out);
  return out;
}

void normalize_search_text_into(std::string_view text, std::string& out) {
  // One pass does the digit and letter folding, the white-space collapse and the
  // ASCII lower-casing; ICU runs only when a code point outside ASCII and the
  // Arabic blocks may change when lower-cased. The folded text is written
  // through a pointer into room made once: no byte of the text becomes more
  // than three (a byte that is no character becomes U+FFFD), and a space stands
  // for the white space before it.
  out.resize(3 * text.size());
  char* const begin = out.data();
  char* w = begin;
  bool pending_space = false;
  bool needs_icu = false;
  auto emit_separator = [&] {
    if (pending_space) {
      *w++ = ' ';
      pending_space = false;
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {  // the common case of Latin names and numbers
      ++i;
      // A NUL separates words as white space does: the database's LIKE reads a
      // text only up to its first NUL, so one kept here would hide the rest of
      // the record (a name after its number) from every search and filter.
      if (b == ' ' || (b >= 0x09 && b <= 0x0D) || b == 0) {
        pending_space = w != begin;
        continue;
      }
      emit_separator();
      *w++ = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
      continue;
    }
    Decoded d;
    if (b >= 0xC2 && b <= 0xDF && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0u) == 0x80u) {
      // Two bytes, as every Arabic letter: decoded in place.
      d = {static_cast<char32_t>(((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu)), 2, true};
      if (d.cp >= 0x0600 && d.cp <= 0x06FF) {
        // The Arabic block: no white space and no case, so only its digits
        // and letters fold (or a mark goes); the rest is copied as it is.
        i += 2;
        const char32_t folded = fold_letter(fold_digit(d.cp));
        if (folded == kRemoved) continue;
        emit_separator();
        if (folded < 0x80) {
          *w++ = static_cast<char>(folded);
        } else if (folded == d.cp) {
          w[0] = text[i - 2];
          w[1] = text[i - 1];
          w += 2;
        } else {
          *w++ = static_cast<char>(0xC0 | (folded >> 6));
          *w++ = static_cast<char>(0x80 | (folded & 0x3F));
        }
        continue;
      }
    } else {
      d = decode(text, i);
    }
    i += d.length;
    const char32_t cp = fold_letter(fold_digit(d.cp));
    if (cp == kRemoved) continue;
    if (is_white_space(cp)) {
      pending_space = w != begin;
      continue;
    }
    emit_separator();
    if (cp < 0x80) {  // a folded digit
      *w++ = static_cast<char>(cp);
      continue;
    }
    if (!needs_icu && !caseless_fast(cp) && u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_CHANGES_WHEN_LOWERCASED))
      needs_icu = true;
    if (cp == d.cp && d.valid && d.length == 2) {
      // Unchanged, as most Arabic letters are: its two bytes copied as they are.
      w[0] = text[i - 2];
      w[1] = text[i - 1];
      w += 2;
    } else if (cp == d.cp && d.valid) {
      std::memcpy(w, text.data() + i - d.length, d.length);  // unchanged: copy its bytes
      w += d.length;
    } else if (cp < 0x800) {
      *w++ = static_cast<char>(0xC0 | (cp >> 6));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // A folded letter (two bytes, above) or U+FFFD: never four bytes.
      *w++ = static_cast<char>(0xE0 | (cp >> 12));
      *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  out.resize(static_cast<std::size_t>(w - begin));
  if (needs_icu) out = lower_with_icu(out);
}

std::string build_like_pattern(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('%');
  for (char c : text) {
    // The three are ASCII, so a byte test cannot hit the inside of a longer code point.
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('%');
  return out;
}

bool is_blank_text(std::string_view text) { return !normalize_optional_text(std::string(text)).has_value(); }

std::optional<std::string> normalize_optional_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end) {
    Decoded d = decode(s, begin);
    if (!d.valid || !is_white_space(d.cp)) break;
    begin += d.length;
  }
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0u) == 0x80u) --start;
    Decoded d = decode(s, start);
    if (!d.valid || d.length != end - start || !is_white_space(d.cp)) break;
    end = start;
  }
  if (begin == end) return std::nullopt;
  return std::string(s.substr(begin, end - begin));
}

std::string_view take_digit_run(std::string_view& cursor) {
  std::size_t n = 0;
  while (n < cursor.size() && is_ascii_digit(cursor[n])) ++n;
  std::string_view run = cursor.substr(0, n);
  cursor.remove_prefix(n);
  return run;
}

namespace {

// The length of the longest common prefix, eight bytes at a time.
std::size_t common_prefix(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

std::strong_ordering compare_natural_folded(std::string_view a, std::string_view b) {
  // Sorted names share long prefixes: skip the identical part at memory speed.
  // Identical digit runs compare equal, so only a run cut by the end of the
  // prefix needs to be walked again from its start.
  std::size_t skip = common_prefix(a, b);
  if (skip > 0 && is_ascii_digit(a[skip - 1]) &&
      ((skip < a.size() && is_ascii_digit(a[skip])) || (skip < b.size() && is_ascii_digit(b[skip])))) {
    while (skip > 0 && is_ascii_digit(a[skip - 1])) --skip;
  }
  a.remove_prefix(skip);
  b.remove_prefix(skip);
  // Byte-wise is code-point-wise for valid UTF-8: equal prefixes end on the same
  // boundary, and the first differing byte orders the two code points.
  while (true) {
    if (b.empty()) return a.empty() ? std::strong_ordering::equal : std::strong_ordering::greater;
    if (a.empty()) return std::strong_ordering::less;
    const char ca = a.front();
    const char cb = b.front();
    if (!is_ascii_digit(ca) || !is_ascii_digit(cb)) {
      if (ca != cb) return static_cast<unsigned char>(ca) <=> static_cast<unsigned char>(cb);
      a.remove_prefix(1);
      b.remove_prefix(1);
      continue;
    }
    std::string_view ra = take_digit_run(a);
    std::string_view rb = take_digit_run(b);
    while (!ra.empty() && ra.front() == '0') ra.remove_prefix(1);
    while (!rb.empty() && rb.front() == '0') rb.remove_prefix(1);
    if (ra.size() != rb.size()) return ra.size() <=> rb.size();
    if (int c = ra.compare(rb); c != 0) return c <=> 0;
  }
}

std::string natural_sort_key(std::string_view folded) {
  std::string key;
  key.reserve(folded.size() + 8);
  append_natural_sort_key(folded, key);
  return key;
}

void append_natural_sort_key(std::string_view folded, std::string& key) {
  while (!folded.empty()) {
    // The bytes up to the next digit are copied as they are, in one step.
    std::size_t plain = 0;
    while (plain < folded.size() && !is_ascii_digit(folded[plain])) ++plain;
    key.append(folded.data(), plain);
    folded.remove_prefix(plain);
    if (folded.empty()) break;
    std::string_view run = take_digit_run(folded);
    while (!run.empty() && run.front() == '0') run.remove_prefix(1);
    // The mark compares with any other byte as a digit does; a text's length
    // never reaches 2^32 bytes.
    const auto n = static_cast<std::uint32_t>(run.size());
    const char mark[5] = {'0', static_cast<char>(n >> 24), static_cast<char>((n >> 16) & 0xFF),
                          static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n & 0xFF)};
    key.append(mark, sizeof mark);
    key.append(run);
  }
}

std::string natural_sort_key_of(std::string_view text) { return natural_sort_key(normalize_search_text(text)); }

std::vector<std::uint32_t> natural_order(const std::vector<std::string>& keys, const std::vector<int>& ranks,
                                         const std::vector<std::string>& ties) {
  const std::vector<std::string_view> key_views(keys.begin(), keys.end());
  const std::vector<std::string_view> tie_views(ties.begin(), ties.end());
  return natural_order(key_views, ranks, tie_views);
}

namespace {

// Eight bytes of `key` from `at`, most significant first, zeros past its end:
// of two keys whose heads differ, the one with the lower head is the lower key
// (a key that ends there is a prefix of the other), so only equal heads need
// the keys compared.
std::uint64_t natural_order_head(std::string_view key, std::size_t at) {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    head <<= 8;
    if (at + i < key.size()) head |= static_cast<unsigned char>(key[at + i]);
  }
  return head;
}

}  // namespace

std::vector<std::uint32_t> natural_order(std::span<const std::string_view> keys, std::span<const int> ranks,
                                         std::span<const std::string_view> ties) {
  // The bytes every key starts with order nothing: the heads are taken after them.
  std::size_t common = keys.empty() ? 0 : keys[0].size();
  for (std::size_t i = 1; i < keys.size() && common > 0; ++i) common = std::min(common, common_prefix(keys[0], keys[i]));
  // Sixteen bytes of each key beside its number: a digit run's mark and length
  // alone take five, so a number and the text after it need the second eight.
  struct Entry {
    std::uint64_t head;
    std::uint64_t next;
    int rank;
    std::uint32_t index;
  };
  std::vector<Entry> entries;
  entries.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    entries.push_back({natural_order_head(keys[i], common), natural_order_head(keys[i], common + 8),
                       ranks.empty() ? 0 : ranks[i], static_cast<std::uint32_t>(i)});
  // Byte by byte, as unsigned bytes: std::string's comparison.
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) {
    if (x.rank != y.rank) return x.rank < y.rank;
    if (x.head != y.head) return x.head < y.head;
    if (x.next != y.next) return x.next < y.next;
    const std::string_view kx = keys[x.index].substr(common);
    const std::string_view ky = keys[y.index].substr(common);
    if (ties.empty()) return kx < ky;
    if (const int c = kx.compare(ky); c != 0) return c < 0;
    return ties[x.index] < ties[y.index];
  });
  std::vector<std::uint32_t> order;
  order.reserve(entries.size());
  for (const Entry& e : entries) order.push_back(e.index);
  return order;
}

std::strong_ordering compare_natural(std::string_view a, std::string_view b) {
  return compare_natural_folded(normalize_search_text(a), normalize_search_text(b));
}

}  // namespace tavrilo::db
