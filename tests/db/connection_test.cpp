// The connection wrapper the repositories build on: parameters, rows,
// transactions, and failures that always leave as AppError.
#include "db/connection.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

// The statements a long-lived connection keeps compiled: each one handed out
// again as if new (reset, nothing bound), one user at a time, and never past
// the connection.
class KeptStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = scratch(dir_.path());
    ASSERT_EQ(exec_code(conn_, "INSERT INTO t (id, name, n) VALUES (1, 'Mona', 1), (2, 'Adel', 2)"), "");
    conn_.keep_prepared_statements(8);
  }
  // Another connection on the same file, as another command's own would be.
  db::Connection other() {
    auto c = db::open_keyed_connection(dir_.path() / "s.sqlite", key_);
    EXPECT_TRUE(c.ok());
    return std::move(c).value();
  }

  testing::TempDir dir_;
  DataKey key_ = DataKey::random();
  db::Connection conn_;

 private:
  db::Connection scratch(const std::filesystem::path& dir) {
    auto c = db::create_vault_database(dir / "s.sqlite", key_);
    EXPECT_TRUE(c.ok());
    EXPECT_EQ(exec_code(*c, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER) STRICT"), "");
    return std::move(c).value();
  }
};

constexpr const char* kNameOf = "SELECT name FROM t WHERE id = ?1";

// The name of row `id` through a statement prepared (or handed back) now.
std::string name_of(db::Connection& conn, std::int64_t id) {
  auto st = conn.prepare(kNameOf);
  EXPECT_TRUE(st.ok());
  EXPECT_TRUE(st->bind(1, id).ok());
  auto row = st->step();
  EXPECT_TRUE(row.ok());
  return row.ok() && *row ? st->column_text(0) : "(none)";
}

TEST_F(KeptStatements, AKeptStatementReadsTheLatestDataAndStartsUnbound) {
  sqlite3_stmt* first = nullptr;
  {
    auto st = conn_.prepare(kNameOf);
    ASSERT_TRUE(st.ok());
    first = st->handle();
    ASSERT_TRUE(st->bind(1, 1).ok());
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->column_text(0), "Mona");
  }
  EXPECT_EQ(conn_.kept_statement_count(), 1u);

  // Written through this connection, then through another one.
  ASSERT_TRUE(conn_.execute("UPDATE t SET name = ?1 WHERE id = 1", "Mona Said").ok());
  EXPECT_EQ(name_of(conn_, 1), "Mona Said");
  {
    db::Connection writer = other();
    ASSERT_TRUE(writer.execute("UPDATE t SET name = ?1 WHERE id = 1", "Mona Adel").ok());
  }
  EXPECT_EQ(name_of(conn_, 1), "Mona Adel");

  // The same statement, compiled once, with nothing left bound from before.
  auto again = conn_.prepare(kNameOf);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->handle(), first);
  EXPECT_EQ(sqlite3_stmt_busy(again->handle()), 0);
  EXPECT_FALSE(again->step().value()) << "?1 is NULL again: no row";
  EXPECT_EQ(conn_.kept_statement_count(), 2u) << "the UPDATE is kept beside it";
}

// Given back after a row, a failed step or a failed bind, a statement comes
// back reset and unbound: it holds no read of the file (another connection
// can write) and none of the values bound before.
TEST_F(KeptStatements, AStatementIsGivenBackResetAndUnboundWhateverItsLastStepDid) {
  constexpr const char* kInsert = "INSERT INTO t (id, name, n) VALUES (?1, ?2, ?3)";
  struct Case {
    const char* name;
    const char* sql;
    void (*use)(db::Statement& st);
  };
  const Case cases[] = {
      {"left on its first row", "SELECT name FROM t ORDER BY id",
       [](db::Statement& st) { ASSERT_TRUE(st.step().value()); }},
      {"its step failed (the id is taken)", kInsert,
       [](db::Statement& st) {
         ASSERT_TRUE(st.bind_all(1, "Secret name", 5).ok());
         EXPECT_FALSE(st.step().ok());
       }},
      {"its step failed (a text for an integer)", kInsert,
       [](db::Statement& st) {
         ASSERT_TRUE(st.bind_all(3, "Secret name", "not a number").ok());
         EXPECT_FALSE(st.step().ok());
       }},
      {"a bind failed after one that worked", kInsert,
       [](db::Statement& st) {
         ASSERT_TRUE(st.bind_all(4, "Secret name").ok());
         EXPECT_FALSE(st.bind(9, 1).ok());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sqlite3_stmt* handle = nullptr;
    {
      auto st = conn_.prepare(c.sql);
      ASSERT_TRUE(st.ok());
      handle = st->handle();
      c.use(*st);
    }
    {
      db::Connection writer = other();
      EXPECT_TRUE(writer.execute("UPDATE t SET n = n + 1 WHERE id = 2").ok()) << "no read left open";
    }
    auto st = conn_.prepare(c.sql);
    ASSERT_TRUE(st.ok());
    ASSERT_EQ(st->handle(), handle) << "handed back, not compiled again";
    EXPECT_EQ(sqlite3_stmt_busy(st->handle()), 0);
    if (st->parameter_count() == 3) {
      ASSERT_TRUE(st->bind(1, 10).ok());
      ASSERT_TRUE(st->run().ok()) << "?2 and ?3 are NULL, as in a new statement";
      EXPECT_EQ(scalar(conn_, "SELECT count(*) FROM t WHERE id = 10 AND name IS NULL AND n IS NULL"), 1);
      EXPECT_EQ(scalar(conn_, "SELECT count(*) FROM t WHERE name = 'Secret name'"), 0);
      ASSERT_EQ(exec_code(conn_, "DELETE FROM t WHERE id = 10"), "");
    } else {
      ASSERT_TRUE(st->step().value());
      EXPECT_EQ(st->column_text(0), "Mona") << "from the first row again";
    }
  }
}

TEST_F(KeptStatements, TheSameTextInUseTwiceAtOnceGetsTwoStatements) {
  constexpr const char* kAll = "SELECT id FROM t ORDER BY id";
  auto outer = conn_.prepare(kAll);
  ASSERT_TRUE(outer.ok());
  ASSERT_TRUE(outer->step().value());
  EXPECT_EQ(outer->column_int64(0), 1);
  {
    // Inside the outer walk, the same query again from its start.
    auto inner = conn_.prepare(kAll);
    ASSERT_TRUE(inner.ok());
    EXPECT_NE(inner->handle(), outer->handle());
    std::vector<std::int64_t> ids;
    while (inner->step().value()) ids.push_back(inner->column_int64(0));
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2}));
    // And the name query nested twice more, each with its own value.
    auto a = conn_.prepare(kNameOf);
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(a->bind(1, 1).ok());
    EXPECT_EQ(name_of(conn_, 2), "Adel");
    ASSERT_TRUE(a->step().value());
    EXPECT_EQ(a->column_text(0), "Mona");
  }
  ASSERT_TRUE(outer->step().value()) << "the outer walk goes on where it was";
  EXPECT_EQ(outer->column_int64(0), 2);
  EXPECT_FALSE(outer->step().value());
  EXPECT_EQ(conn_.kept_statement_count(), 2u) << "one of each text";
}

TEST_F(KeptStatements, ThereAreNeverMoreThanTheCapacityAndTheLeastRecentlyUsedGoes) {
  auto handle_of = [&](const std::string& sql) {
    auto st = conn_.prepare(sql);
    EXPECT_TRUE(st.ok());
    return st.ok() ? st->handle() : nullptr;
  };
  // One text used again between every other one is never the least recent.
  const std::string often = "SELECT count(*) FROM t";
  sqlite3_stmt* kept = handle_of(often);
  for (int i = 0; i < 12; ++i) {
    (void)handle_of("SELECT " + std::to_string(i) + " FROM t");
    EXPECT_LE(conn_.kept_statement_count(), 8u);
    EXPECT_EQ(handle_of(often), kept);
  }
  EXPECT_EQ(conn_.kept_statement_count(), 8u);

  // All in use at once: the ones past the capacity are simply not kept.
  std::vector<db::Statement> held;
  for (int i = 0; i < 12; ++i) {
    auto st = conn_.prepare("SELECT " + std::to_string(100 + i));
    ASSERT_TRUE(st.ok());
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->column_int64(0), 100 + i);
    held.push_back(std::move(st).value());
  }
  EXPECT_EQ(conn_.kept_statement_count(), 8u);
}

// SQLite compiles a kept statement again when the schema changed since, on
// this connection (the indexes made at open, a migration) or another one.
TEST_F(KeptStatements, AChangeOfTheSchemaIsSeenByAKeptStatement) {
  constexpr const char* kEvery = "SELECT * FROM t WHERE id = ?1";
  auto columns = [&] {
    auto st = conn_.prepare(kEvery);
    EXPECT_TRUE(st.ok());
    EXPECT_TRUE(st->bind(1, 1).ok());
    EXPECT_TRUE(st->step().value());
    return st->column_count();
  };
  EXPECT_EQ(columns(), 3);
  ASSERT_EQ(exec_code(conn_, "ALTER TABLE t ADD COLUMN note TEXT; CREATE INDEX IF NOT EXISTS t_by_name ON t (name)"), "");
  EXPECT_EQ(columns(), 4);
  {
    db::Connection migrator = other();
    ASSERT_EQ(exec_code(migrator, "ALTER TABLE t ADD COLUMN extra INTEGER"), "");
  }
  EXPECT_EQ(columns(), 5);
  EXPECT_EQ(conn_.kept_statement_count(), 1u);
}

// The kept statements go with the connection, even one still in use when it
// closes (it is finalized when it goes), and a moved connection takes them along.
TEST_F(KeptStatements, TheyGoWithTheConnection) {
  ASSERT_EQ(name_of(conn_, 1), "Mona");
  db::Connection moved = std::move(conn_);
  EXPECT_EQ(moved.kept_statement_count(), 1u);
  EXPECT_EQ(name_of(moved, 2), "Adel");
  EXPECT_EQ(moved.kept_statement_count(), 1u);

  auto prepared = moved.prepare("SELECT count(*) FROM t");
  ASSERT_TRUE(prepared.ok());
  std::optional<db::Statement> open(std::move(prepared).value());
  moved.close();
  EXPECT_FALSE(moved.is_open());
  EXPECT_EQ(moved.kept_statement_count(), 0u);
  open.reset();  // finalized now, after its connection

  // Opened again, the connection keeps nothing until told to.
  auto reopened = db::open_keyed_connection(dir_.path() / "s.sqlite", key_);
  ASSERT_TRUE(reopened.ok());
  EXPECT_EQ(name_of(*reopened, 1), "Mona");
  EXPECT_EQ(reopened->kept_statement_count(), 0u);
}

}  // namespace
}  // namespace tavrilo
