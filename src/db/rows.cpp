#include "db/rows.h"

#include "db/record_fields.h"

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
  if (type_of(st, column) != SQLITE_TEXT) return conversion_error(column, "text");
  return st.column_text(column);
}

Result<std::optional<std::string>> optional_text(const db::Statement& st, int column) {
  const int type = type_of(st, column);
  if (type == SQLITE_NULL) return std::optional<std::string>{};
  if (type != SQLITE_TEXT) return conversion_error(column, "text or null");
  return std::optional<std::string>(st.column_text(column));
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

Status write_text(JsonText& out, const db::Statement& st, int column) {
  if (type_of(st, column) != SQLITE_TEXT) return conversion_error(column, "text");
  out.string(st.column_text_view(column));
  return {};
}

Status write_optional_text(JsonText& out, const db::Statement& st, int column) {
  const int type = type_of(st, column);
  if (type == SQLITE_NULL) {
    out.null();
    return {};
  }
  if (type != SQLITE_TEXT) return conversion_error(column, "text or null");
  out.string(st.column_text_view(column));
  return {};
}

Status write_integer(JsonText& out, const db::Statement& st, int column) {
  if (type_of(st, column) != SQLITE_INTEGER) return conversion_error(column, "an integer");
  out.integer(st.column_int64(column));
  return {};
}

Status write_optional_integer(JsonText& out, const db::Statement& st, int column) {
  const int type = type_of(st, column);
  if (type == SQLITE_NULL) {
    out.null();
    return {};
  }
  if (type != SQLITE_INTEGER) return conversion_error(column, "an integer or null");
  out.integer(st.column_int64(column));
  return {};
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

}  // namespace tavrilo::rows

namespace tavrilo {

Result<std::vector<std::string>> read_text_array(std::string_view json) {
  std::vector<std::string> out;
  if (json.empty()) return out;  // an aggregate over no rows
  const auto parsed = nlohmann::json::parse(json, nullptr, false);
  if (!parsed.is_array()) return AppError(ErrorKind::Sql, "unreadable name list");
  out.reserve(parsed.size());
  for (const auto& v : parsed)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

}  // namespace tavrilo
