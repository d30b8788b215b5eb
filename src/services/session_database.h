// The vault's database as every record command uses it: the connection kept
// for the session (see state/kept_connection.h), checked before each use, or
// one opened for this command alone while the kept one is busy on another
// thread. Either way a command sees what a fresh open would show it: "APP_LOCKED"
// without a session, the errors of the data folder, VAULT_MISSING or
// VAULT_INCOMPLETE when the file went, and the opening errors when it must be
// opened again.
//
// The kept connection is opened again when the session changed (every unlock,
// lock, recovery and password change moves the generation) or when the path
// names another file than the one it has open (a restore or a removal of
// everything put a new file in its place). It is dropped when a work leaves a
// transaction open or ends on a failure of the file itself, and by every lock.
#pragma once

#include <optional>
#include <utility>

#include "base/app.h"
#include "base/json_text.h"
#include "base/result.h"
#include "db/connection.h"
#include "state/kept_connection.h"

namespace tavrilo {

// One command's hold on the vault's database: either the kept connection
// (the slot stays held until this is destroyed) or one of its own.
class SessionDatabase {
 public:
  SessionDatabase(SessionDatabase&& other) noexcept;
  SessionDatabase& operator=(SessionDatabase&&) = delete;
  SessionDatabase(const SessionDatabase&) = delete;
  SessionDatabase& operator=(const SessionDatabase&) = delete;
  ~SessionDatabase();

  db::Connection& operator*() { return *conn_; }
  db::Connection* operator->() { return conn_; }
  bool is_kept() const { return static_cast<bool>(use_); }

 private:
  friend Result<SessionDatabase> open_session_database(const App& app);
  SessionDatabase(KeptConnectionSlot::Use use, db::Connection* kept);
  explicit SessionDatabase(db::Connection own);

  KeptConnectionSlot::Use use_;
  std::optional<db::Connection> own_;
  db::Connection* conn_ = nullptr;
};

Result<SessionDatabase> open_session_database(const App& app);

// Hands the connection the unlock opened, prepared and read through to the
// session as its kept connection, so the session's first commands neither open
// another one nor decrypt again the pages the unlock read. Call it once the
// session has started, with the generation it started under; when the slot is
// busy, or a lock came in meanwhile, the connection is closed as before.
void keep_unlock_connection(const App& app, db::Connection conn, std::uint64_t generation);

// For the operations that need the file to themselves: waits for the command
// using the kept connection, then closes it. Call it holding the gate and no
// other lock.
void close_kept_database(const App& app);

// The session's database for `work(conn)`, held until the work returns.
template <class F>
auto with_vault_database(const App& app, F&& work) -> decltype(work(std::declval<db::Connection&>())) {
  QX_ASSIGN(SessionDatabase session, open_session_database(app));
  return std::forward<F>(work)(*session);
}

// The JSON text `write(conn, out)` writes on the session's database: a list
// written straight from its rows.
template <class F>
Result<JsonText> write_on_vault_database(const App& app, F&& write) {
  return with_vault_database(app, [&](db::Connection& conn) -> Result<JsonText> {
    JsonText out = JsonText::for_answer();
    QX_TRY(std::forward<F>(write)(conn, out));
    return out;
  });
}

}  // namespace tavrilo
