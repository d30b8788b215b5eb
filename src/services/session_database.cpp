#include "services/session_database.h"

#include <sqlite3.h>

#include <optional>

#include "db/database.h"
#include "services/vault/vault_service.h"
#include "state/app_state.h"

namespace tavrilo {

namespace {

// The statements the kept connection keeps compiled: what the commands of a
// few screens prepare, each a few KiB.
constexpr std::size_t kKeptStatements = 64;

// The connection in the slot, with what it was opened for.
struct KeptVaultConnection final : KeptResource {
  db::Connection conn;
  std::uint64_t generation = 0;
  std::filesystem::path path;
  db::FileIdentity file;
  // The file as it stood when the last command that used the connection ended
  // (none: not known).
  std::optional<db::FileStamp> left_at;
  // The file as this use found it, and the connection's count of changed rows
  // then (none: the connection was opened for this use).
  db::FileStamp found_at{};
  std::optional<std::int64_t> changes_found;
};

// A connection just opened on the vault's file, kept for the session it was
// opened under.
std::unique_ptr<KeptVaultConnection> kept_for(db::Connection conn, std::uint64_t generation,
                                              const std::filesystem::path& path, const db::FileIdentity& file) {
  auto kept = std::make_unique<KeptVaultConnection>();
  kept->conn = std::move(conn);
  // It serves every command of the session: its statements are compiled once.
  // They go with it, so a lock, a new session or a new file starts without them.
  kept->conn.keep_prepared_statements(kKeptStatements);
  kept->generation = generation;
  kept->path = path;
  kept->file = file;
  return kept;
}

bool still_current(const KeptVaultConnection& kept, std::uint64_t generation, const std::filesystem::path& path,
                   const db::FileIdentity& file) {
  return kept.conn.is_open() && kept.generation == generation && kept.path == path && kept.file == file;
}

// A work that leaves a transaction open, or ends on a failure of the file
// itself, hands back a connection nobody should reuse.
bool fit_for_reuse(db::Connection& conn) {
  if (!conn.is_open() || sqlite3_get_autocommit(conn.handle()) == 0) return false;
  switch (sqlite3_errcode(conn.handle()) & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
      return false;
    default:
      return true;
  }
}

}  // namespace

SessionDatabase::SessionDatabase(KeptConnectionSlot::Use use, db::Connection* kept)
    : use_(std::move(use)), conn_(kept) {}

SessionDatabase::SessionDatabase(db::Connection own) : own_(std::move(own)), conn_(&*own_) {}

SessionDatabase::SessionDatabase(SessionDatabase&& other) noexcept
    : use_(std::move(other.use_)), own_(std::move(other.own_)), conn_(own_ ? &*own_ : other.conn_) {
  other.own_.reset();
  other.conn_ = nullptr;
}

SessionDatabase::~SessionDatabase() {
  if (!use_) return;
  if (conn_ != nullptr && !fit_for_reuse(*conn_)) {
    use_.held().reset();
  } else if (auto* kept = dynamic_cast<KeptVaultConnection*>(use_.held().get())) {
    kept->left_at.reset();
    if (kept->changes_found && *kept->changes_found == sqlite3_total_changes64(kept->conn.handle())) {
      // A use that changed no row leaves the file as it found it. Should the
      // file have changed meanwhile all the same, the next use finds another
      // stamp and reads every page again, as after any change.
      kept->left_at = kept->found_at;
    } else {
      auto now = db::check_vault_file(kept->path);
      if (now.ok() && now->identity == kept->file) kept->left_at = now->stamp;
    }
  }
  use_.release();
}

Result<SessionDatabase> open_session_database(const App& app) {
  AppState& state = *app.state;
  // Read before the session: a lock or unlock in between leaves a stamp that
  // no longer matches, so the next command opens again.
  const std::uint64_t generation = state.current_generation();
  // The key itself (a copy in locked memory) is taken only when a connection
  // must be opened: most commands find the kept one current.
  if (!state.is_unlocked()) return ErrorKind::Locked;

  KeptConnectionSlot::Use use = state.kept_connection.try_use();
  auto* kept = use ? dynamic_cast<KeptVaultConnection*>(use.held().get()) : nullptr;
  // The kept connection's file, looked at where it was opened: still there,
  // the same file, is all the checks below would find (a data folder that
  // holds it is a folder already). Anything else takes the checks in full, so
  // every failure is told as before.
  std::optional<db::VaultFileState> found;
  if (kept != nullptr && kept->conn.is_open() && kept->generation == generation) {
    auto now = db::check_vault_file(kept->path);
    if (now.ok() && now->identity == kept->file) found = *now;
  }
  std::optional<VaultPaths> resolved;
  if (!found) {
    QX_ASSIGN(resolved, resolve_vault_paths(app));
    QX_ASSIGN(found, db::check_vault_file(resolved->database));
  }
  // The kept connection's own path only when it is current, so it is never
  // dropped below while this still names its path.
  const std::filesystem::path& database = resolved ? resolved->database : kept->path;
  const db::VaultFileState& state_now = *found;
  const db::FileIdentity& file = state_now.identity;

  if (!use) {
    QX_ASSIGN(DataKey key, state.require_unlocked());
    QX_ASSIGN(db::Connection own, db::open_vault_database(database, key));
    return SessionDatabase(std::move(own));
  }
  const bool opened_now = kept == nullptr || !still_current(*kept, generation, database, file);
  if (opened_now) {
    use.held().reset();
    QX_ASSIGN(DataKey key, state.require_unlocked());
    QX_ASSIGN(db::Connection opened, db::open_vault_database(database, key));
    QX_TRY(db::use_session_page_cache(opened));
    auto fresh = kept_for(std::move(opened), generation, database, file);
    kept = fresh.get();
    use.held() = std::move(fresh);
  } else if (kept->left_at != state_now.stamp) {
    // The file changed since the last command used the connection. SQLite
    // drops its page cache when the file's change counter moved, but a change
    // in place without it (damage from outside) must fail this command as it
    // would fail a new connection: every page is read from the file again.
    // A file nobody touched since keeps its cache, which is most of what
    // keeping the connection is for.
    sqlite3_db_release_memory(kept->conn.handle());
  }
  // A connection opened just now may have added the list indexes to the file
  // after its stamp was taken: its use ends with the file's stamp read again.
  kept->changes_found.reset();
  if (!opened_now) {
    kept->found_at = state_now.stamp;
    kept->changes_found = sqlite3_total_changes64(kept->conn.handle());
  }
  return SessionDatabase(std::move(use), &kept->conn);
}

void keep_unlock_connection(const App& app, db::Connection conn, std::uint64_t generation) {
  AppState& state = *app.state;
  if (!fit_for_reuse(conn) || !db::use_session_page_cache(conn).ok()) return;
  auto paths = resolve_vault_paths(app);
  if (!paths.ok()) return;
  auto file = db::check_vault_file(paths->database);
  if (!file.ok()) return;
  {
    KeptConnectionSlot::Use use = state.kept_connection.try_use();
    if (!use) return;
    auto kept = kept_for(std::move(conn), generation, paths->database, file->identity);
    // The file as the unlock left it: the next command keeps the pages read.
    kept->left_at = file->stamp;
    use.held() = std::move(kept);
  }
  // A lock moves the generation before it drops the slot: one that came in
  // before the connection was in place is seen here, any later one drops it.
  if (state.current_generation() != generation || !state.is_unlocked()) state.kept_connection.drop_soon();
}

void close_kept_database(const App& app) { app.state->kept_connection.drop_now(); }

}  // namespace tavrilo
