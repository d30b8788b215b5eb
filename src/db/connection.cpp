#include "db/connection.h"

#include <sqlite3.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace tavrilo::db {
namespace {

AppError error_of(sqlite3* db) {
  if (db == nullptr) return map_sqlite_error(SQLITE_MISUSE, {}, false);
  return map_sqlite_error(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

// Failures of the wrapper itself, which carry no SQLite message.
AppError wrapper_error(int code) { return map_sqlite_error(code, {}, false); }

}  // namespace

// ---- StatementCache

// The statements a connection keeps, by their SQL text. Few enough to be
// looked through in order (a hash of the text first); each one is either idle
// (reset, no values bound) or held by exactly one Statement.
//
// The connection deletes it when it closes, unless a statement of it is still
// in use: then it is left orphaned and deletes itself when the last one comes
// back, finalizing each one as it does (the connection's handle, closed with
// close_v2, goes with the last of them).
class StatementCache {
 public:
  explicit StatementCache(std::size_t capacity) : capacity_(capacity) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The idle statement kept for `sql`, now in use, or null.
  sqlite3_stmt* take(std::string_view sql) {
    const std::size_t hash = std::hash<std::string_view>{}(sql);
    for (Entry& e : entries_) {
      if (e.hash != hash || e.in_use || e.sql != sql) continue;
      e.in_use = true;
      e.last_used = ++clock_;
      return e.stmt;
    }
    return nullptr;
  }

  // Keeps a statement just prepared for `sql` (true: it is kept, and in use),
  // making room by finalizing the least recently used idle one. False when
  // every kept one is in use, or one for the same text is (a nested use): the
  // caller's statement is then its own.
  bool adopt(std::string_view sql, sqlite3_stmt* stmt) {
    const std::size_t hash = std::hash<std::string_view>{}(sql);
    Entry* room = nullptr;
    for (Entry& e : entries_) {
      if (e.hash == hash && e.sql == sql) return false;
      if (!e.in_use && (room == nullptr || e.last_used < room->last_used)) room = &e;
    }
    if (entries_.size() < capacity_) {
      room = &entries_.emplace_back();
    } else if (room != nullptr) {
      sqlite3_finalize(room->stmt);
    } else {
      return false;
    }
    room->sql.assign(sql);
    room->hash = hash;
    room->stmt = stmt;
    room->in_use = true;
    room->last_used = ++clock_;
    return true;
  }

  // A kept statement its user is done with: reset, whatever its last step
  // left (a row, an error), and its values cleared, so that nothing bound
  // stays in memory and the next user starts as with a new one.
  void give_back(sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (Entry& e : entries_) {
      if (e.stmt != stmt) continue;
      e.in_use = false;
      break;
    }
    if (orphaned_ && forget(stmt)) delete this;
  }

  // The connection closes: the idle statements are finalized now; whether the
  // cache can go with them (none in use).
  bool close() {
    orphaned_ = true;
    std::erase_if(entries_, [](const Entry& e) {
      if (e.in_use) return false;
      sqlite3_finalize(e.stmt);
      return true;
    });
    return entries_.empty();
  }

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string sql;
    std::size_t hash = 0;
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
    std::uint64_t last_used = 0;
  };

  // Finalizes a statement given back to an orphaned cache; whether none is left.
  bool forget(sqlite3_stmt* stmt) {
    std::erase_if(entries_, [stmt](const Entry& e) { return e.stmt == stmt; });
    sqlite3_finalize(stmt);
    return entries_.empty();
  }

  std::size_t capacity_;
  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
  bool orphaned_ = false;
};

// ---- Statement

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::exchange(other.cache_, nullptr);
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (stmt_ == nullptr) return;
  sqlite3_stmt* stmt = std::exchange(stmt_, nullptr);
  if (StatementCache* cache = std::exchange(cache_, nullptr)) {
    cache->give_back(stmt);
  } else {
    sqlite3_finalize(stmt);
  }
}

AppError Statement::last_error() const { return error_of(db_); }

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

Status Statement::bind_null(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return last_error();
  return {};
}

Status Statement::bind_text(int index, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return wrapper_error(SQLITE_TOOBIG);
  // An empty view may have no storage; SQLite takes a null pointer for NULL, not "".
  const char* data = text.data() != nullptr ? text.data() : "";
  if (sqlite3_bind_text(stmt_, index, data, static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    return last_error();
  return {};
}

Status Statement::bind_int64(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return last_error();
  return {};
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return last_error();
}

Status Statement::run() {
  for (;;) {
    QX_ASSIGN(bool row, step());
    if (!row) return {};
  }
}

void Statement::reset() { sqlite3_reset(stmt_); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

bool Statement::column_is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string_view Statement::column_text_view(int column) const {
  // The column's value is found once and its text and length read from it:
  // each sqlite3_column_* call finds the column again under the connection's
  // lock, and a long list reads a few texts per row.
  sqlite3_value* value = sqlite3_column_value(stmt_, column);
  const unsigned char* text = sqlite3_value_text(value);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

std::string Statement::column_text(int column) const { return std::string(column_text_view(column)); }

std::optional<std::string> Statement::column_optional_text(int column) const {
  if (column_is_null(column)) return std::nullopt;
  return column_text(column);
}

std::optional<std::int64_t> Statement::column_optional_int64(int column) const {
  if (column_is_null(column)) return std::nullopt;
  return column_int64(column);
}

// ---- Transaction

Transaction::~Transaction() {
  if (conn_ != nullptr) (void)rollback();
}

Status Transaction::commit() {
  if (conn_ == nullptr) return wrapper_error(SQLITE_MISUSE);
  Status st = conn_->execute_batch("COMMIT");
  if (!st.ok()) return st;  // still open: the destructor rolls it back
  conn_ = nullptr;
  return {};
}

Status Transaction::rollback() {
  if (conn_ == nullptr) return {};
  Connection* conn = std::exchange(conn_, nullptr);
  // A failed statement may already have ended the transaction (SQLite rolls back
  // on some errors by itself); then there is nothing left to undo.
  if (sqlite3_get_autocommit(conn->handle()) != 0) return {};
  return conn->execute_batch("ROLLBACK");
}

// ---- Connection

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::exchange(other.cache_, nullptr);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  if (StatementCache* cache = std::exchange(cache_, nullptr); cache != nullptr && cache->close()) delete cache;
  // close_v2: statements still alive keep the handle as a zombie until they finish.
  if (db_ != nullptr) sqlite3_close_v2(std::exchange(db_, nullptr));
}

void Connection::keep_prepared_statements(std::size_t capacity) {
  if (cache_ == nullptr && db_ != nullptr && capacity > 0) cache_ = new StatementCache(capacity);
}

std::size_t Connection::kept_statement_count() const { return cache_ != nullptr ? cache_->size() : 0; }

Status Connection::execute_batch(std::string_view sql) {
  std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return last_error();
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return wrapper_error(SQLITE_TOOBIG);
  if (cache_ != nullptr) {
    if (sqlite3_stmt* kept = cache_->take(sql)) return Statement(kept, db_, cache_);
  }
  // A kept statement is compiled for the long run (SQLite then keeps it out of
  // its small lookaside slots). Either way a change of the schema since makes
  // SQLite compile it again at its next step, by itself.
  const unsigned flags = cache_ != nullptr ? SQLITE_PREPARE_PERSISTENT : 0;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), flags, &stmt, nullptr) != SQLITE_OK) {
    AppError e = last_error();
    sqlite3_finalize(stmt);
    return e;
  }
  if (stmt == nullptr) return wrapper_error(SQLITE_MISUSE);  // only white space or a comment
  if (cache_ != nullptr && cache_->adopt(sql, stmt)) return Statement(stmt, db_, cache_);
  return Statement(stmt, db_);
}

Result<Transaction> Connection::begin_transaction() {
  QX_TRY(execute_batch("BEGIN DEFERRED"));
  return Transaction(*this);
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }
int Connection::last_extended_code() const { return db_ != nullptr ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE; }
AppError Connection::last_error() const { return error_of(db_); }

// ---- one-row queries

namespace {

Result<std::int64_t> first_column(Statement& statement) {
  QX_ASSIGN(bool row, statement.step());
  if (!row) {
    statement.reset();
    return wrapper_error(SQLITE_DONE);  // a query that returned no rows
  }
  std::int64_t value = statement.column_int64(0);
  statement.reset();
  return value;
}

}  // namespace

Result<std::int64_t> query_i64_row(Statement& statement) {
  if (statement.parameter_count() != 0) return wrapper_error(SQLITE_RANGE);
  return first_column(statement);
}

Result<bool> query_bool_row(Statement& statement) {
  QX_ASSIGN(std::int64_t v, query_i64_row(statement));
  return v != 0;
}

Result<bool> query_bool_row(Statement& statement, std::int64_t parameter) {
  if (statement.parameter_count() != 1) return wrapper_error(SQLITE_RANGE);
  QX_TRY(statement.bind_int64(1, parameter));
  QX_ASSIGN(std::int64_t v, first_column(statement));
  return v != 0;
}

}  // namespace tavrilo::db
