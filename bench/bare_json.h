// The bare side of a read command writes its answer as JSON text, as ours does
// for the page: every row of a statement as an object of its columns, appended
// by a minimal writer into one string. Integers and reals are written as SQLite
// gives their text, NULL as null, text escaped as JSON needs (quote, backslash
// and control characters; everything else is copied as UTF-8, as ours writes it).
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <functional>
#include <utility>
#include <vector>

namespace tavrilo::bench {

// A statement the bare side keeps for the run, with its connection and text.
struct BareKeptStatement {
  sqlite3* db;
  std::size_t hash;
  std::string sql;
  sqlite3_stmt* st;
};

inline std::vector<BareKeptStatement>& bare_kept_statements() {
  static std::vector<BareKeptStatement> kept;
  return kept;
}

// The bare side's statement for `sql` on `db`, compiled on its first use and
// kept for the run, as the session's kept connection keeps its own: handed out
// reset, with no values bound. Give it back with sqlite3_reset, never finalize
// it; forget_kept_statements before the connection closes. Null when it does
// not compile.
inline sqlite3_stmt* kept_statement(sqlite3* db, std::string_view sql) {
  const std::size_t hash = std::hash<std::string_view>{}(sql);
  for (const BareKeptStatement& kept : bare_kept_statements()) {
    if (kept.db != db || kept.hash != hash || kept.sql != sql) continue;
    sqlite3_reset(kept.st);
    sqlite3_clear_bindings(kept.st);
    return kept.st;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  bare_kept_statements().push_back({db, hash, std::string(sql), st});
  return st;
}

// Finalizes the statements kept for `db`, before it closes.
inline void forget_kept_statements(sqlite3* db) {
  std::erase_if(bare_kept_statements(), [db](const BareKeptStatement& kept) {
    if (kept.db != db) return false;
    sqlite3_finalize(kept.st);
    return true;
  });
}

inline void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out += escaped;
      }
    }
  }
  out.append(text, plain, text.size() - plain);
  out.push_back('"');
}

// Each column's name as the key of a row's object, `"name":`, once per statement.
inline std::vector<std::string> column_keys(sqlite3_stmt* st) {
  const int n = sqlite3_column_count(st);
  std::vector<std::string> keys(static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c) {
    append_json_string(keys[static_cast<std::size_t>(c)], sqlite3_column_name(st, c));
    keys[static_cast<std::size_t>(c)].push_back(':');
  }
  return keys;
}

// A column's text as SQLite holds it for the current row.
inline std::string_view column_text_of(sqlite3_stmt* st, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
}

// One column of the current row as a JSON value: null, a number as SQLite
// writes it, true or false for a column the page receives as a boolean, or a
// string.
inline void append_column_json(sqlite3_stmt* st, int column, bool boolean, std::string& out) {
  const int type = sqlite3_column_type(st, column);
  if (type == SQLITE_NULL) {
    out += "null";
  } else if (boolean) {
    out += sqlite3_column_int64(st, column) != 0 ? "true" : "false";
  } else if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
    out += column_text_of(st, column);
  } else {
    append_json_string(out, column_text_of(st, column));
  }
}

// The statement's current row as `{"column":value,...}`.
inline void append_row_json(sqlite3_stmt* st, const std::vector<std::string>& keys, std::string& out) {
  out.push_back('{');
  for (std::size_t c = 0; c < keys.size(); ++c) {
    if (c > 0) out.push_back(',');
    out += keys[c];
    append_column_json(st, static_cast<int>(c), false, out);
  }
  out.push_back('}');
}

// Steps a prepared statement to its end, appending `[{"column":value,...},...]`.
// Returns the number of rows, or -1 when a step fails.
inline long append_rows_json(sqlite3_stmt* st, std::string& out) {
  const std::vector<std::string> keys = column_keys(st);
  out.push_back('[');
  int rc;
  long rows = 0;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (rows++ > 0) out.push_back(',');
    append_row_json(st, keys, out);
  }
  out.push_back(']');
  return rc == SQLITE_DONE ? rows : -1;
}

// The shape of the page's rows where a bare side writes the command's very
// text: each column under the page's name for it (`keys`, in column order),
// the integer columns the page receives as true or false (`booleans`) written
// so, and the rows whose column `skip_column` holds `skip_text` left out, as
// the command leaves them out. With `values`, each row is its first column's
// value alone (a list of dates); with `one`, the one row is the answer, with
// no array around it (a record answered alone).
struct BareRowShape {
  std::vector<const char*> keys{};
  std::vector<int> booleans{};
  int skip_column = -1;
  std::string_view skip_text{};
  bool values = false;
  bool one = false;
};

// append_rows_json in that shape: the same statement stepped, the same text written.
inline long append_rows_json(sqlite3_stmt* st, std::string& out, const BareRowShape& shape) {
  std::vector<std::string> keys(shape.keys.size());
  for (std::size_t c = 0; c < keys.size(); ++c) {
    append_json_string(keys[c], shape.keys[c]);
    keys[c].push_back(':');
  }
  std::vector<bool> boolean(keys.size(), false);
  for (int c : shape.booleans) boolean[static_cast<std::size_t>(c)] = true;
  if (!shape.one) out.push_back('[');
  int rc;
  long rows = 0;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (shape.skip_column >= 0 && sqlite3_column_type(st, shape.skip_column) == SQLITE_TEXT &&
        column_text_of(st, shape.skip_column) == shape.skip_text)
      continue;
    if (rows++ > 0) out.push_back(',');
    if (shape.values) {
      append_json_string(out, column_text_of(st, 0));
      continue;
    }
    out.push_back('{');
    for (std::size_t c = 0; c < keys.size(); ++c) {
      if (c > 0) out.push_back(',');
      out += keys[c];
      append_column_json(st, static_cast<int>(c), boolean[c], out);
    }
    out.push_back('}');
  }
  if (!shape.one) out.push_back(']');
  return rc == SQLITE_DONE ? rows : -1;
}

}  // namespace tavrilo::bench
