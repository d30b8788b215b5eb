// Opening, creating and upgrading the vault's encrypted database.
//
// There is no pool. The record commands share one connection kept for the
// session (services/session_database.h), opened with open_vault_database and
// opened again whenever the session or the file changed; the vault's own
// operations open theirs for their work alone. Opening never changes the
// schema; only unlock, recovery, set-up and restore call prepare_for_session
// (the migrations, then the indexes of the list statements).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "base/result.h"
#include "base/secret.h"
#include "db/connection.h"

namespace tavrilo::db {

// The schema version this build creates and understands.
inline constexpr std::int64_t kCurrentSchemaVersion = 6;

// Which file a path names: a file replaced under the same name (a restore, a
// removal and a new set-up) has another identity, while any connection to the
// old one stays open.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// When the file's content last changed, as far as the file system tells: any
// write to the file moves its change time, which no program can set back.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

struct VaultFileState {
  FileIdentity identity;
  FileStamp stamp;
};

// The checks open_vault_database makes before it opens the file: VAULT_MISSING
// when there is none, VAULT_INCOMPLETE when it is not a regular file or empty,
// the I/O error otherwise.
Result<VaultFileState> check_vault_file(const std::filesystem::path& path);

// Opens, keys and checks the vault's database for one command. Never creates,
// migrates or writes. Fails with VAULT_MISSING, VAULT_INCOMPLETE, VAULT_CORRUPT
// (also for a wrong key), LEGACY_DATA_MIGRATION_REQUIRED or VAULT_NEWER_SCHEMA.
Result<Connection> open_vault_database(const std::filesystem::path& path, const DataKey& key);

// Gives the session's kept connection its larger page cache (an office's whole
// database); every other connection keeps the smaller one it was opened with.
Status use_session_page_cache(Connection& conn);

// Opens the vault's database for `work(conn)` alone and closes it afterwards.
template <class F>
auto with_vault_database(const std::filesystem::path& path, const DataKey& key, F&& work)
    -> decltype(work(std::declval<Connection&>())) {
  QX_ASSIGN(Connection conn, open_vault_database(path, key));
  return std::forward<F>(work)(conn);
}

// Runs `work()` in one transaction: committed when it succeeds, rolled back when
// it fails (its error is the answer either way).
template <class F>
auto in_transaction(Connection& conn, F&& work) -> decltype(work()) {
  QX_ASSIGN(Transaction tx, conn.begin_transaction());
  auto result = std::forward<F>(work)();
  if (!result.ok()) return result;
  QX_TRY(tx.commit());
  return result;
}

// Creates a new, empty encrypted database file (it must not exist) and returns a
// keyed connection to it. The caller runs run_migrations next.
Result<Connection> create_vault_database(const std::filesystem::path& path, const DataKey& key);

// The opening step shared by the two above: open without creating, key, check the
// key by reading the first page, register the SQL functions. No file or schema checks.
Result<Connection> open_keyed_connection(const std::filesystem::path& path, const DataKey& key);

// Applies every migration not applied yet, each in its own transaction.
Status run_migrations(Connection& connection);
// Applies the migrations up to `target` only (never past the current version).
// For tests and tools that need a database of an older version.
Status run_migrations_up_to(Connection& connection, std::int64_t target);

// Creates the indexes of list_indexes() (db/migrations.h) that the database
// lacks, all in one transaction; a database that has them all is not written.
Status ensure_list_indexes(Connection& connection);

// What the start of a session does to the database it is about to use (unlock,
// recovery, set-up, and the database a restore puts in place): run_migrations,
// then ensure_list_indexes. The schema version stays that of the migrations.
Status prepare_for_session(Connection& connection);

// The largest applied migration version; 0 on any failure.
std::int64_t read_schema_version(Connection& connection);
bool migration_applied(Connection& connection, std::int64_t version);

// Registers qx_normalize and qx_digits (again, if already there) on the connection.
Status register_sql_functions(Connection& connection);

// The current UTC time as stored in every time stamp the program writes:
// YYYY-MM-DDTHH:MM:SS, a fraction only when it is not zero (trailing zeros
// removed), then "Z". Empty for a year outside 0..9999.
std::string format_timestamp_now();
std::string format_timestamp(std::chrono::sys_time<std::chrono::nanoseconds> time);


}  // namespace tavrilo::db
