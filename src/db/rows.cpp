#include "db/rows.h"

#include "db/record_fields.h"
#include "db/text_fold.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace tavrilo::rows {
namespace {

AppError conversion_error(int column, const char* expected) {
  return AppError(ErrorKind::Sql, "column " + std::to_string(column) + ": expected " + expected);
}

int type_of(const db::Statement& st, int column) { return sqlite3_column_type(st.handle(), column); }

}  // namespace

Result<std::string> text(const db::Statement& st, int column) {
  std::string out;
  QX_TRY(text_into(st, column, out));
  return out;
}

Result<std::optional<std::string>> optional_text(const db::Statement& st, int column) {
  std::optional<std::string> out;
  QX_TRY(optional_text_into(st, column, out));
  return out;
}

Status text_into(const db::Statement& st, int column, std::string& out) {
  if (type_of(st, column) != SQLITE_TEXT) return conversion_error(column, "text");
  out.assign(st.column_text_view(column));
  return {};
}

Status optional_text_into(const db::Statement& st, int column, std::optional<std::string>& out) {
  const int type = type_of(st, column);
  if (type == SQLITE_NULL) {
    out.reset();
    return {};
  }
  if (type != SQLITE_TEXT) return conversion_error(column, "text or null");
  if (!out) out.emplace();
  out->assign(st.column_text_view(column));
  return {};
}

Result<std::int64_t> integer(const db::Statement& st, int column) {
  if (type_of(st, column) != SQLITE_INTEGER) return conversion_error(column, "an integer");
  return st.column_int64(column);
}

Result<std::optional<std::int64_t>> optional_integer(const db::Statement& st, int column) {
  const int type = type_of(st, column);
  if (type == SQLITE_NULL) return std::optional<std::int64_t>{};
  if (type != SQLITE_INTEGER) return conversion_error(column, "an integer or null");
  return std::optional<std::int64_t>(st.column_int64(column));
}

Result<std::uint64_t> count(const db::Statement& st, int column) {
  if (type_of(st, column) != SQLITE_INTEGER || st.column_int64(column) < 0)
    return conversion_error(column, "an integer not below zero");
  return static_cast<std::uint64_t>(st.column_int64(column));
}

Result<std::uint64_t> count_at_most(const db::Statement& st, int column, std::uint64_t most) {
  if (type_of(st, column) != SQLITE_INTEGER || st.column_int64(column) < 0 ||
      static_cast<std::uint64_t>(st.column_int64(column)) > most)
    return conversion_error(column, "an integer not below zero, within its range");
  return static_cast<std::uint64_t>(st.column_int64(column));
}

namespace {

// A text or integer column (`storage`) written as its JSON value, a NULL in a
// nullable one as null; anything else is the conversion failure, which says
// what the column must hold (`expected`). The column's value is fetched once
// and its type, text and length read from it: each sqlite3_column_* call finds
// the column again, and a list calls three per text it writes.
Status write_typed_column(JsonText& out, const db::Statement& st, int column, int storage, bool nullable,
                          const char* expected) {
  sqlite3_value* value = sqlite3_column_value(st.handle(), column);
  const int type = sqlite3_value_type(value);
  if (nullable && type == SQLITE_NULL) {
    out.null();
    return {};
  }
  if (type != storage) return conversion_error(column, expected);
  if (storage == SQLITE_TEXT) {
    const unsigned char* text = sqlite3_value_text(value);
    out.string(text == nullptr ? std::string_view()
                               : std::string_view(reinterpret_cast<const char*>(text),
                                                  static_cast<std::size_t>(sqlite3_value_bytes(value))));
  } else {
    out.integer(sqlite3_value_int64(value));
  }
  return {};
}

}  // namespace

Status write_text(JsonText& out, const db::Statement& st, int column) {
  return write_typed_column(out, st, column, SQLITE_TEXT, false, "text");
}

Status write_optional_text(JsonText& out, const db::Statement& st, int column) {
  return write_typed_column(out, st, column, SQLITE_TEXT, true, "text or null");
}

Status write_integer(JsonText& out, const db::Statement& st, int column) {
  return write_typed_column(out, st, column, SQLITE_INTEGER, false, "an integer");
}

Status write_optional_integer(JsonText& out, const db::Statement& st, int column) {
  return write_typed_column(out, st, column, SQLITE_INTEGER, true, "an integer or null");
}

Status write_text_list(JsonText& out, const db::Statement& st, int column) {
  QX_ASSIGN(std::vector<std::string> texts, read_text_array(st.column_text_view(column)));
  write_texts(out, texts);
  return {};
}

Status write_boolean(JsonText& out, const db::Statement& st, int column) {
  if (type_of(st, column) != SQLITE_INTEGER) return conversion_error(column, "an integer");
  out.boolean(st.column_int64(column) != 0);
  return {};
}

Status write_count(JsonText& out, const db::Statement& st, int column) {
  QX_ASSIGN(std::uint64_t n, count(st, column));
  out.unsigned_integer(n);
  return {};
}

JsonText& NaturallyOrderedRows::next(std::string_view key, int rank) {
  // The first block is small, for the short lists of one client or a query.
  const std::size_t full = blocks_.size() == 1 ? kFirstBlockBytes : kBlockBytes;
  if (blocks_.empty() || blocks_.back().size() >= full) {
    const std::size_t bytes = blocks_.empty() ? kFirstBlockBytes : kBlockBytes;
    // The slack takes the record that crosses the block's size without growing it.
    blocks_.emplace_back(bytes + bytes / 8);
  }
  JsonText& block = blocks_.back();
  blocks_of_.push_back(static_cast<std::uint32_t>(blocks_.size() - 1));
  starts_.push_back(block.size());
  key_starts_.push_back(keys_.size());
  db::normalize_search_text_into(key, folded_);
  db::append_natural_sort_key(folded_, keys_);
  ranks_.push_back(rank);
  return block;
}

JsonText& NaturallyOrderedRows::next(std::string_view key, int rank, std::string_view tie) {
  tie_starts_.push_back(ties_.size());
  ties_ += tie;
  return next(key, rank);
}

namespace {

// The texts written one after another into `text`, each from its start to the next one's.
std::vector<std::string_view> ordered_rows_texts_at(std::string_view text, const std::vector<std::size_t>& starts) {
  std::vector<std::string_view> views;
  views.reserve(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    views.push_back(text.substr(starts[i], end - starts[i]));
  }
  return views;
}

}  // namespace

void NaturallyOrderedRows::write(JsonText& out) const {
  std::size_t bytes = 0;
  for (const JsonText& block : blocks_) {
    if (block.failed()) {
      // The first block that failed holds the first record that did.
      out.raw(block);
      return;
    }
    bytes += block.size();
  }
  const std::vector<std::string_view> keys = ordered_rows_texts_at(keys_, key_starts_);
  const std::vector<std::string_view> ties = ordered_rows_texts_at(ties_, tie_starts_);
  // Each record's text without the separator before it: a JSON value never
  // starts with a comma, so a leading one is the separator.
  std::vector<std::string_view> values;
  values.reserve(starts_.size());
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    const std::string_view block = blocks_[blocks_of_[i]].view();
    const bool last_of_block = i + 1 == starts_.size() || blocks_of_[i + 1] != blocks_of_[i];
    const std::size_t end = last_of_block ? block.size() : starts_[i + 1];
    std::string_view value = block.substr(starts_[i], end - starts_[i]);
    if (!value.empty() && value.front() == ',') value.remove_prefix(1);
    values.push_back(value);
  }
  // The blocks' texts, a separator between records where a block starts, and the brackets.
  out.reserve(out.size() + bytes + blocks_.size() + 2);
  out.begin_array();
  for (std::uint32_t i : db::natural_order(keys, ranks_, ties)) out.raw(values[i]);
  out.end_array();
}

}  // namespace tavrilo::rows

namespace tavrilo {

namespace {

// The form json_group_array writes for names and ids, read without building a
// JSON value: "[", texts without an escape or nulls split by ",", "]", nothing
// around them. Anything else (an escape, a space, another kind of value) is left
// to the full parser, so both paths take and refuse the same texts.
std::optional<std::vector<std::string>> read_plain_text_array(std::string_view json) {
  if (json.size() < 2 || json.front() != '[' || json.back() != ']') return std::nullopt;
  std::vector<std::string> out;
  std::size_t i = 1;
  const std::size_t end = json.size() - 1;
  if (i == end) return out;
  for (;;) {
    if (json[i] == '"') {
      const std::size_t start = ++i;
      while (i < end && json[i] != '"') {
        const auto c = static_cast<unsigned char>(json[i]);
        if (c == '\\' || c < 0x20) return std::nullopt;
        ++i;
      }
      if (i == end) return std::nullopt;
      const std::string_view text = json.substr(start, i - start);
      if (!db::is_valid_utf8(text)) return std::nullopt;
      out.emplace_back(text);
      ++i;
    } else if (json.substr(i, 4) == "null") {
      i += 4;
    } else {
      return std::nullopt;
    }
    if (i == end) return out;
    if (json[i] != ',' || ++i == end) return std::nullopt;
  }
}

}  // namespace

Result<std::vector<std::string>> read_text_array(std::string_view json) {
  std::vector<std::string> out;
  if (json.empty()) return out;  // an aggregate over no rows
  if (auto plain = read_plain_text_array(json)) return std::move(*plain);
  const auto parsed = nlohmann::json::parse(json, nullptr, false);
  if (!parsed.is_array()) return AppError(ErrorKind::Sql, "unreadable name list");
  out.reserve(parsed.size());
  for (const auto& v : parsed)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

}  // namespace tavrilo
