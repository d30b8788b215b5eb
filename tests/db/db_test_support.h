// Small helpers for tests that work on a real encrypted database.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/secret.h"
#include "db/connection.h"
#include "db/database.h"

namespace tavrilo::testing {

// The code of a failed status, or "" for success.
template <class R>
std::string code_of(const R& result) {
  return result.ok() ? std::string() : std::string(result.error().code());
}

// A migrated database at `path` (created first), returned open.
inline db::Connection make_vault(const std::filesystem::path& path, const DataKey& key,
                                 std::int64_t version = db::kCurrentSchemaVersion) {
  auto conn = db::create_vault_database(path, key);
  EXPECT_TRUE(conn.ok()) << conn.error().display();
  auto st = db::run_migrations_up_to(*conn, version);
  EXPECT_TRUE(st.ok()) << st.error().display();
  return std::move(conn).value();
}

// Runs SQL and gives the error code ("" when it worked).
inline std::string exec_code(db::Connection& conn, const std::string& sql) { return code_of(conn.execute_batch(sql)); }

inline std::int64_t scalar(db::Connection& conn, const std::string& sql) {
  auto st = conn.prepare(sql);
  EXPECT_TRUE(st.ok()) << sql << ": " << st.error().display();
  if (!st.ok()) return -1;
  auto v = db::query_i64_row(*st);
  EXPECT_TRUE(v.ok()) << sql << ": " << v.error().display();
  return v.ok() ? *v : -1;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

inline std::string text_of(db::Connection& conn, const std::string& sql) {
  auto st = conn.prepare(sql);
  EXPECT_TRUE(st.ok()) << sql;
  if (!st.ok()) return "<error>";
  auto row = st->step();
  if (!row.ok() || !*row) return "<no row>";
  return st->column_is_null(0) ? "<null>" : st->column_text(0);
}

}  // namespace tavrilo::testing
