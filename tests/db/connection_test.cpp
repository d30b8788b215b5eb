// The connection wrapper the repositories build on: parameters, rows,
// transactions, and failures that always leave as AppError.
#include "db/connection.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "db/db_test_support.h"
#include "support/harness.h"

namespace tavrilo {
namespace {

using testing::code_of;
using testing::exec_code;
using testing::scalar;

db::Connection scratch(const std::filesystem::path& dir) {
  auto c = db::create_vault_database(dir / "s.sqlite", DataKey::random());
  EXPECT_TRUE(c.ok());
  EXPECT_EQ(exec_code(*c, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER) STRICT"), "");
  return std::move(c).value();
}

TEST(Connection, BindsPositionalParametersAndReadsColumns) {
  testing::TempDir dir;
  auto c = scratch(dir.path());
  std::optional<std::string> none;
  std::optional<std::int64_t> seven = 7;
  ASSERT_TRUE(c.execute("INSERT INTO t (name, n) VALUES (?1, ?2)", std::string("أحمد"), 3).ok());
  EXPECT_EQ(c.last_insert_rowid(), 1);
  ASSERT_TRUE(c.execute("INSERT INTO t (name, n) VALUES (?1, ?2)", none, seven).ok());
  ASSERT_TRUE(c.execute("INSERT INTO t (name, n) VALUES (?1, ?2)", std::string_view(""), true).ok());
  ASSERT_TRUE(c.execute("UPDATE t SET n = n + 1 WHERE n > ?1", 0).ok());
  EXPECT_EQ(c.changes(), 3);

  auto st = c.prepare("SELECT name, n FROM t ORDER BY id");
  ASSERT_TRUE(st.ok());
  ASSERT_TRUE(st->step().value());
  EXPECT_EQ(st->column_text(0), "أحمد");
  EXPECT_EQ(st->column_int64(1), 4);
  ASSERT_TRUE(st->step().value());
  EXPECT_EQ(st->column_optional_text(0), std::nullopt);
  EXPECT_EQ(st->column_optional_int64(1), 8);
  ASSERT_TRUE(st->step().value());
  EXPECT_EQ(st->column_optional_text(0), std::optional<std::string>(""));
  EXPECT_TRUE(st->column_bool(1));
  EXPECT_FALSE(st->step().value());

  // One prepared statement for many rows.
  auto insert = c.prepare("INSERT INTO t (name, n) VALUES (?1, ?2)");
  ASSERT_TRUE(insert.ok());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(insert->execute("row", i).ok());
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM t WHERE name = 'row'"), 3);
}

TEST(Connection, FailuresAreMappedAppErrors) {
  testing::TempDir dir;
  auto c = scratch(dir.path());
  EXPECT_EQ(code_of(c.prepare("SELECT nothing FROM nowhere")), "OPERATION_FAILED");
  EXPECT_EQ(code_of(c.execute("INSERT INTO t (n) VALUES (?1)", std::string("not a number"))), "OPERATION_FAILED");
  auto st = c.prepare("SELECT ?1");
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(code_of(st->bind(2, 1)), "OPERATION_FAILED");  // no such parameter

  // One-row queries: the parameter count must match, and a row must come back.
  auto one = c.prepare("SELECT count(*) FROM t WHERE n = ?1");
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(code_of(db::query_i64_row(*one)), "OPERATION_FAILED");
  EXPECT_EQ(db::query_bool_row(*one, 1).value(), false);
  auto none = c.prepare("SELECT 1 FROM t");
  ASSERT_TRUE(none.ok());
  auto empty = db::query_i64_row(*none);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().kind(), ErrorKind::Sql);
  auto two = c.prepare("SELECT ?1 + ?2");
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(code_of(db::query_bool_row(*two, 1)), "OPERATION_FAILED");
}

TEST(Transaction, RollsBackUnlessCommitted) {
  testing::TempDir dir;
  auto c = scratch(dir.path());
  {
    auto tx = c.begin_transaction();
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(c.execute("INSERT INTO t (n) VALUES (1)").ok());
  }
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM t"), 0);
  EXPECT_EQ(sqlite3_get_autocommit(c.handle()), 1);
  {
    auto tx = c.begin_transaction();
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(tx->connection().execute("INSERT INTO t (n) VALUES (2)").ok());
    ASSERT_TRUE(tx->commit().ok());
  }
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM t"), 1);
  // Transactions do not nest: the second BEGIN fails and the first stays usable.
  auto outer = c.begin_transaction();
  ASSERT_TRUE(outer.ok());
  EXPECT_EQ(code_of(c.begin_transaction()), "OPERATION_FAILED");
  EXPECT_TRUE(outer->rollback().ok());
  EXPECT_TRUE(outer->rollback().ok()) << "a second rollback is harmless";
}

}  // namespace
}  // namespace tavrilo
