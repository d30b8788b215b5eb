// The bundled SQLCipher encrypts: a keyed database reopens with its key and cannot
// be read with another. Its failures map through the one conversion.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "support/harness.h"

namespace tavrilo {
namespace {

// Runs the linked SQLCipher against temporary files, first checking that stored data depends on
// the key, then that constraint, trigger and missing-table errors convert to the expected
// application codes. Both tests get their handle from one helper, which sets the key straight
// after opening, because SQLCipher needs it before the first read or write. Setting a key does not
// test it: a wrong one still returns SQLITE_OK, and the mismatch shows only when a page is read.
// The caller owns the returned handle and closes it.
sqlite3* open_keyed(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_key_v2(db, "main", key.data(), static_cast<int>(key.size())), SQLITE_OK);
  return db;
}

// The x'...' form with 64 hex digits is a raw 32-byte key, which SQLCipher uses without deriving
// it from a passphrase.
const std::string kKeyA = "x'" + std::string(64, 'a') + "'";
const std::string kKeyB = "x'" + std::string(64, 'b') + "'";

TEST(SqlcipherSmoke, KeyedDatabaseNeedsItsKey) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "t.sqlite").string();
  sqlite3* db = open_keyed(path, kKeyA);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x INTEGER) STRICT; INSERT INTO t VALUES (42);", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  db = open_keyed(path, kKeyA);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT x FROM t", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 42);
  // The statement must be finalized first, since sqlite3_close returns SQLITE_BUSY while one is
  // outstanding.
  sqlite3_finalize(st);
  sqlite3_close(db);

  db = open_keyed(path, kKeyB);
  // This query is the first to read a page, so the wrong key surfaces here as SQLITE_NOTADB.
  EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_NOTADB);
  sqlite3_close(db);

  // Without a key the file is no database at all.
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_NOTADB);
  sqlite3_close(db);
}

// Real database failures, each through map_sqlite_error.
TEST(SqlcipherSmoke, RealFailuresMapToTheirCodes) {
  testing::TempDir dir;
  sqlite3* db = open_keyed((dir.path() / "m.sqlite").string(), kKeyA);
  sqlite3_extended_result_codes(db, 1);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE cases(id TEXT, internal_number TEXT UNIQUE) STRICT;"
                         "CREATE TABLE other(a TEXT, b TEXT, UNIQUE(a, b)) STRICT;"
                         "CREATE TABLE links(x TEXT) STRICT;"
                         "CREATE TRIGGER t1 BEFORE INSERT ON links WHEN NEW.x = 'both' "
                         "BEGIN SELECT RAISE(ABORT, 'LINK_CASE_OR_CLIENT'); END;"
                         "CREATE TRIGGER t2 BEFORE INSERT ON links WHEN NEW.x = 'odd' "
                         "BEGIN SELECT RAISE(ABORT, 'SOMETHING_ELSE'); END;"
                         "INSERT INTO cases VALUES ('1', 'A-1'); INSERT INTO other VALUES ('a', 'b');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The first two rows raise the same UNIQUE constraint code, so only the message, which names
  // cases.internal_number or other.a, other.b, tells them apart. Likewise, the two trigger rows
  // differ only in their RAISE text.
  struct Case {
    const char* sql;
    const char* code;
  } cases[] = {
      {"INSERT INTO cases VALUES ('2', 'A-1')", "CASE_NUMBER_TAKEN"},
      {"INSERT INTO other VALUES ('a', 'b')", "OPERATION_FAILED"},
      {"INSERT INTO links VALUES ('both')", "LINK_CASE_OR_CLIENT"},
      {"INSERT INTO links VALUES ('odd')", "OPERATION_FAILED"},
      {"INSERT INTO nowhere VALUES (1)", "OPERATION_FAILED"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << c.sql;
    // Code and message belong to the latest call on this handle, so both are read before another
    // statement runs.
    AppError e = map_sqlite_error(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    EXPECT_EQ(e.code(), c.code) << c.sql << " -> " << sqlite3_errmsg(db);
  }
  sqlite3_close(db);
}

}  // namespace
}  // namespace tavrilo
