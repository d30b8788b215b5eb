// A thin owner of one SQLCipher connection and its prepared statements.
//
// A connection belongs to the command that opened it and to that command's
// thread only (it is opened without SQLite's mutex). Every failure leaves as an
// AppError made by map_sqlite_error; nothing here throws.
//
// A connection that lives across commands (the session's) may keep the
// statements it prepared, by their SQL text: `prepare` of the same text then
// hands back the kept statement, reset and with its parameters cleared, instead
// of compiling it again (see keep_prepared_statements).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tavrilo::db {

class Connection;
class StatementCache;

// A prepared statement with positional parameters (?1, ?2, ...), numbered from 1.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept
      : stmt_(std::exchange(other.stmt_, nullptr)),
        db_(std::exchange(other.db_, nullptr)),
        cache_(std::exchange(other.cache_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  int parameter_count() const;

  Status bind_null(int index);
  Status bind_text(int index, std::string_view text);
  Status bind_int64(int index, std::int64_t value);
  Status bind(int index, std::string_view text) { return bind_text(index, text); }
  Status bind(int index, const std::string& text) { return bind_text(index, text); }
  Status bind(int index, const char* text) { return bind_text(index, text); }
  Status bind(int index, std::nullopt_t) { return bind_null(index); }
  template <std::integral T>
  Status bind(int index, T value) {
    return bind_int64(index, static_cast<std::int64_t>(value));
  }
  template <class T>
  Status bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }
  // Binds the arguments to ?1, ?2, ... in order.
  template <class... Args>
  Status bind_all(const Args&... args) {
    int index = 0;
    Status status;
    ((status.ok() ? (status = bind(++index, args), 0) : 0), ...);
    return status;
  }

  // Runs the statement again with new values for ?1, ?2, ...: for the same
  // INSERT or UPDATE over many rows.
  template <class... Args>
  Status execute(const Args&... args) {
    reset();
    QX_TRY(bind_all(args...));
    Status status = run();
    reset();
    return status;
  }

  // One step: true when a row is ready, false when the statement is done.
  Result<bool> step();
  // Steps to the end, ignoring rows: for INSERT, UPDATE and DELETE.
  Status run();
  // Makes the statement ready to run again; the bound values stay.
  void reset();

  // Column values of the current row, numbered from 0.
  int column_count() const;
  bool column_is_null(int column) const;
  std::int64_t column_int64(int column) const;
  bool column_bool(int column) const { return column_int64(column) != 0; }
  std::string column_text(int column) const;
  // A view into SQLite's own buffer: valid until the next step, reset or column call on it.
  std::string_view column_text_view(int column) const;
  std::optional<std::string> column_optional_text(int column) const;
  std::optional<std::int64_t> column_optional_int64(int column) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  friend class Connection;
  Statement(sqlite3_stmt* stmt, sqlite3* db, StatementCache* cache = nullptr) : stmt_(stmt), db_(db), cache_(cache) {}
  AppError last_error() const;
  // Finalizes the statement, or gives it back to the cache it came from.
  void release();

  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
  StatementCache* cache_ = nullptr;  // the connection's, when the statement is one it keeps
};

// Rolls back on destruction unless committed. Repositories never make one: the
// command that owns the connection does, and hands them the connection.
class Transaction {
 public:
  Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  Status commit();
  Status rollback();
  Connection& connection() const { return *conn_; }

 private:
  friend class Connection;
  explicit Transaction(Connection& conn) : conn_(&conn) {}
  Connection* conn_;
};

class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* db) noexcept : db_(db) {}
  Connection(Connection&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)), cache_(std::exchange(other.cache_, nullptr)) {}
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  bool is_open() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }
  // Finalizes the kept statements and closes. A statement still alive is
  // finalized when it goes, and the handle with it.
  void close();

  // From now on keeps up to `capacity` of the statements `prepare` compiles, by
  // their SQL text, the least recently used one making room for the next. A
  // kept statement is handed out to one user at a time (the same text prepared
  // again while it is in use gets a statement of its own, not kept), and given
  // back reset with its parameters cleared, whatever its last step or bind
  // did. The kept statements go with the connection. For a connection that
  // serves many commands; one opened for one work gains nothing from it.
  void keep_prepared_statements(std::size_t capacity);
  // How many statements the connection keeps now (in use or not).
  std::size_t kept_statement_count() const;

  // Runs a batch of statements separated by semicolons.
  Status execute_batch(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);
  // Prepares, binds the arguments to ?1, ?2, ... and runs to the end.
  template <class... Args>
  Status execute(std::string_view sql, const Args&... args) {
    QX_ASSIGN(Statement st, prepare(sql));
    QX_TRY(st.bind_all(args...));
    return st.run();
  }

  // Prepares, binds the arguments to ?1, ?2, ... and steps once: the statement
  // stands on its row for the column reads, or the answer is `missing` when the
  // query has no row.
  template <class... Args>
  Result<Statement> query_row(std::string_view sql, AppError missing, const Args&... args) {
    QX_ASSIGN(Statement st, prepare(sql));
    QX_TRY(st.bind_all(args...));
    QX_ASSIGN(bool row, st.step());
    if (!row) return missing;
    return st;
  }

  // "BEGIN DEFERRED"; the returned guard rolls back unless committed.
  Result<Transaction> begin_transaction();

  std::int64_t last_insert_rowid() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  // The extended result code of the last failure on this connection.
  int last_extended_code() const;
  // The last failure on this connection, as the application sees it.
  AppError last_error() const;

 private:
  sqlite3* db_ = nullptr;
  StatementCache* cache_ = nullptr;  // owned; outlives close() while a statement of it is in use
};

// Column 0 of the first row of a statement without parameters, as an integer or
// a boolean. A statement with parameters, or without a row, fails.
Result<std::int64_t> query_i64_row(Statement& statement);
Result<bool> query_bool_row(Statement& statement);
// The same for a statement with exactly one integer parameter.
Result<bool> query_bool_row(Statement& statement, std::int64_t parameter);

}  // namespace tavrilo::db
