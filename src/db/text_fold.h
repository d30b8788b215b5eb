// The one folding of free text for search and sorting, and the natural order of
// the record lists. Users type Arabic with or without diacritics, with any form
// of alef, teh marbuta or heh, Arabic-Indic or ASCII digits and stray spaces:
// all of these must find and sort alike. The SQL function qx_normalize, the
// search index, the queries and the list sorts all use these routines.
//
// Pure functions on UTF-8 text; invalid bytes are read as U+FFFD.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrilo::db {

// Arabic-Indic (U+0660..U+0669) and extended Arabic-Indic (U+06F0..U+06F9) digits
// become ASCII digits; everything else is copied.
std::string fold_arabic_digits(std::string_view text);
// Drops harakat (U+064B..U+065F), tatweel and superscript alef; folds the alef
// forms to alef, teh marbuta to heh and alef maksura to yeh.
std::string fold_arabic_letters(std::string_view text);
// Only the ASCII digits, in order.
std::string keep_ascii_digits(std::string_view text);
// Digits folded, letters folded, white space (and NUL) collapsed to single
// spaces and trimmed, then full Unicode lower-casing.
std::string normalize_search_text(std::string_view text);
// The same folding written into `out` (its earlier text dropped, its storage
// reused: a list folds one key per row).
void normalize_search_text_into(std::string_view text, std::string& out);
// "%" + text with "%", "_" and "\" escaped by a backslash + "%", for LIKE ... ESCAPE '\'.
std::string build_like_pattern(std::string_view text);
// Trims Unicode white space at both ends; absent or empty gives absent.
std::optional<std::string> normalize_optional_text(const std::optional<std::string>& text);
// Each of the record's optional texts named normalized in place as above:
//   normalize_optional_texts<CaseFields>(record, {&CaseFields::subject, &CaseFields::notes});
template <class R>
void normalize_optional_texts(R& record, std::initializer_list<std::optional<std::string> R::*> members) {
  for (auto member : members) record.*member = normalize_optional_text(record.*member);
}
// Empty, or nothing but Unicode white space: the same white space the rest of
// the system trims.
bool is_blank_text(std::string_view text);

bool is_valid_utf8(std::string_view text);

// The run of ASCII digits at the front of `cursor`, removed from it.
std::string_view take_digit_run(std::string_view& cursor);

// Natural order of two texts: both are folded, then compared code point by code
// point, with runs of digits compared as numbers ("2" < "10", "007" == "7").
std::strong_ordering compare_natural(std::string_view a, std::string_view b);
// The same on texts already folded by normalize_search_text.
std::strong_ordering compare_natural_folded(std::string_view a, std::string_view b);

// A text already folded by normalize_search_text, rewritten so that comparing
// two of them byte by byte orders them as compare_natural_folded does: each
// run of digits becomes a mark ('0', which no other byte of the text can be),
// its length without leading zeros in four bytes, most significant first, and
// those digits. Two keys are equal exactly when their texts compare equal.
std::string natural_sort_key(std::string_view folded);
// The same key appended to `key`.
void append_natural_sort_key(std::string_view folded, std::string& key);
// natural_sort_key(normalize_search_text(text)).
std::string natural_sort_key_of(std::string_view text);

// The positions of `keys` (made by natural_sort_key) in their stable order, the
// entries of a lower rank first (`ranks` empty: all alike), equal keys in order
// of `ties` compared byte by byte (empty: as they come). Small entries are
// sorted and the keys stay in place: moving eight bytes per element is cheaper
// than moving strings through the merge sort.
std::vector<std::uint32_t> natural_order(const std::vector<std::string>& keys, const std::vector<int>& ranks,
                                         const std::vector<std::string>& ties = {});
// The same over views of keys and ties kept elsewhere (a list's keys written
// one after another into one buffer).
std::vector<std::uint32_t> natural_order(std::span<const std::string_view> keys, std::span<const int> ranks,
                                         std::span<const std::string_view> ties);

// Sorts `items` stably in natural order of key(item), folding each key once.
// `rank(item)` (a small integer) orders groups first: the case and power-of-
// attorney lists put active records (rank 0) before archived ones (rank 1).
template <class T, class Key, class Rank>
void stable_sort_natural(std::vector<T>& items, Key key, Rank rank) {
  std::vector<std::string> keys;
  keys.reserve(items.size());
  std::vector<int> ranks;
  ranks.reserve(items.size());
  for (const T& item : items) {
    keys.push_back(natural_sort_key_of(key(item)));
    ranks.push_back(static_cast<int>(rank(item)));
  }
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (std::uint32_t i : natural_order(keys, ranks)) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

template <class T, class Key>
void stable_sort_natural(std::vector<T>& items, Key key) {
  stable_sort_natural(items, std::move(key), [](const T&) { return 0; });
}

}  // namespace tavrilo::db
