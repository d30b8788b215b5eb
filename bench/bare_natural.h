// The bare side of the lists a command puts in natural order after its read
// (clients by name; cases by internal number and powers of attorney by their
// sequence, active ones first): the rows written as JSON text as they are
// stepped, then put in that order by a plain stable sort, with a folding and a
// natural comparison of its own rather than the back end's, so that the figure
// sets two ways of doing the same work side by side.
//
// The folding is as much as the generated office's names need to sort as the
// back end sorts them: harakat, tatweel and superscript alef dropped, the alef
// forms, teh marbuta and alef maksura folded, Arabic-Indic digits made ASCII,
// white space collapsed and trimmed, and lower-casing (ASCII in place; ICU's,
// of the whole text, once it holds a letter outside ASCII and the Arabic block).
// The benchmarks check the bare order against the command's before timing.
#pragma once

#include <sqlite3.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "bare_json.h"

namespace tavrilo::bench {

// The name folded for sorting (the generated names are valid UTF-8).
inline std::string bare_fold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool space = false;
  bool cased = false;  // a letter ICU must lower-case
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = 1;
    char32_t cp = b;
    if (b >= 0xF0) {
      n = 4, cp = b & 0x07u;
    } else if (b >= 0xE0) {
      n = 3, cp = b & 0x0Fu;
    } else if (b >= 0xC0) {
      n = 2, cp = b & 0x1Fu;
    }
    for (std::size_t k = 1; k < n && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    const std::string_view bytes = text.substr(i, n);
    i += n;
    if (cp == ' ' || (cp >= 0x09 && cp <= 0x0D)) {
      space = !out.empty();
      continue;
    }
    if ((cp >= 0x064B && cp <= 0x065F) || cp == 0x0640 || cp == 0x0670) continue;
    if (space) {
      out.push_back(' ');
      space = false;
    }
    // What is folded becomes ASCII or a two-byte Arabic letter; the rest is copied.
    if (cp >= 'A' && cp <= 'Z') {
      out.push_back(static_cast<char>(cp + 0x20));
    } else if (cp >= 0x0660 && cp <= 0x0669) {
      out.push_back(static_cast<char>('0' + (cp - 0x0660)));
    } else if (cp >= 0x06F0 && cp <= 0x06F9) {
      out.push_back(static_cast<char>('0' + (cp - 0x06F0)));
    } else if (cp == 0x0622 || cp == 0x0623 || cp == 0x0625 || cp == 0x0671) {
      out += "\u0627";
    } else if (cp == 0x0629) {
      out += "\u0647";
    } else if (cp == 0x0649) {
      out += "\u064A";
    } else {
      if (cp >= 0x80 && (cp < 0x0600 || cp > 0x06FF)) cased = true;
      out += bytes;
    }
  }
  if (!cased) return out;
  std::string lower;
  icu::StringByteSink<std::string> sink(&lower);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(out.data(), static_cast<int32_t>(out.size())), sink, nullptr,
                            status);
  return U_SUCCESS(status) ? lower : out;
}

// Two folded names compared byte by byte, each run of digits as the number it
// writes ("2" before "10", "007" as "7"): negative, zero or positive.
inline int bare_natural_compare(std::string_view a, std::string_view b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      std::size_t ei = i;
      std::size_t ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
      if (const int c = a.substr(i, ei - i).compare(b.substr(j, ej - j)); c != 0) return c;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  return static_cast<int>(i < a.size()) - static_cast<int>(j < b.size());
}

// Which columns order a list: the name's, the one whose NULL puts a row among
// the active ones (listed first; -1: none), and the one that orders rows whose
// names fold alike (compared byte by byte; -1: they keep the order they were
// read in).
struct NaturalListColumns {
  int key = 0;
  int archived = -1;
  int tie = -1;
};

// What a list writes into each row's object beside its columns (a power of
// attorney's clients, read apart): appends `,"key":value...` for the statement's
// current row.
using BareRowMembers = std::function<void(sqlite3_stmt*, std::string&)>;

// Steps a prepared statement to its end and appends its rows as
// `[{"column":value,...},...]` in natural order of `columns`, stably. `ids`,
// when given, receives the first column of each row in that order; `members`,
// when given, adds to each row's object. Returns the number of rows, or -1 when
// a step fails.
inline long append_rows_json_in_natural_order(sqlite3_stmt* st, NaturalListColumns columns, std::string& out,
                                              std::vector<std::string>* ids = nullptr,
                                              const BareRowMembers& members = nullptr) {
  auto text_of = [&](int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return std::string(text != nullptr ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
  };
  struct Row {
    std::size_t start;
    std::size_t size;
    int rank;
    std::string folded;
    std::string tie;
  };
  const std::vector<std::string> keys = column_keys(st);
  std::string text;
  std::vector<Row> rows;
  std::vector<std::string> row_ids;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const std::size_t start = text.size();
    append_row_json(st, keys, text);
    if (members) {
      text.pop_back();  // the object's '}', written again after the members
      members(st, text);
      text.push_back('}');
    }
    rows.push_back({start, text.size() - start,
                    columns.archived >= 0 && sqlite3_column_type(st, columns.archived) != SQLITE_NULL ? 1 : 0,
                    bare_fold(text_of(columns.key)), columns.tie >= 0 ? text_of(columns.tie) : std::string()});
    if (ids != nullptr) row_ids.push_back(text_of(0));
  }
  if (rc != SQLITE_DONE) return -1;
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const Row& a = rows[x];
    const Row& b = rows[y];
    if (a.rank != b.rank) return a.rank < b.rank;
    if (const int c = bare_natural_compare(a.folded, b.folded); c != 0) return c < 0;
    return a.tie < b.tie;
  });
  out.reserve(out.size() + text.size() + 2);
  out.push_back('[');
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k > 0) out.push_back(',');
    out.append(text, rows[order[k]].start, rows[order[k]].size);
    if (ids != nullptr) ids->push_back(std::move(row_ids[order[k]]));
  }
  out.push_back(']');
  return static_cast<long>(rows.size());
}

}  // namespace tavrilo::bench
