#include "db/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "base/file_system.h"
#include "db/migrations.h"
#include "db/text_fold.h"

namespace tavrilo::db {

namespace fs = std::filesystem;

namespace {

// Read-write without create, and without SQLite's own mutex: a connection is
// used by the one thread of its command.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
static_assert(kOpenFlags == 0x8002);
constexpr int kBusyTimeoutMs = 10'000;

constexpr std::string_view kKeyCheck =
    "PRAGMA cipher_memory_security = ON; PRAGMA foreign_keys = ON; SELECT count(*) FROM sqlite_master;";
// The page cache of one connection: SQLite's default of 2 MiB is smaller than
// what one read of a whole list touches in an office's database (the case
// list looks up every case's hearings), so pages were decrypted again and
// again within a single statement. The cache grows only as pages are read
// and the memory goes with the connection (or with the kept connection's
// release when the file changed between two commands). 16 MiB is what a
// connection of one work needs (a backup's copy, its check, an export, a
// restore's staging read the file about once); the session's kept connection
// is given more (kSessionCacheSizeSql).
constexpr std::string_view kCacheSizeSql = "PRAGMA cache_size = -16384";
// The session's kept connection holds an office's whole database (about
// 38 MB) decrypted: the lists the page asks for in turn no longer read and
// decrypt again the pages the hearing list before them pushed out of 16 MiB
// (which held little more than the hearings). The long answers that once lost
// their memory to a larger cache are written into a kept buffer
// (base/json_text.h). At ten times an office the cache stops at 64 MiB.
constexpr std::string_view kSessionCacheSizeSql = "PRAGMA cache_size = -65536";
constexpr std::string_view kSchemaVersionSql = "SELECT COALESCE(MAX(version), 0) FROM schema_migrations";
constexpr std::string_view kHasOwnTablesSql =
    "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%')";

// The outcome of a failed keyed open: the mapped error and the SQLite code that
// caused it (0 when the failure did not come from SQLite).
struct OpenFailure {
  AppError error;
  int sqlite_code;
};

// Gives SQLCipher the raw key x'<64 lower-case hex digits>' from a buffer on the
// stack that is wiped at once; the key never appears in SQL text.
int apply_raw_key(sqlite3* db, const DataKey& key) {
  constexpr char kHex[] = "0123456789abcdef";
  std::array<char, 3 + 2 * DataKey::kSize> text{};
  std::size_t n = 0;
  text[n++] = 'x';
  text[n++] = '\'';
  for (std::uint8_t b : key.bytes()) {
    text[n++] = kHex[b >> 4];
    text[n++] = kHex[b & 0x0F];
  }
  text[n++] = '\'';
  int rc = sqlite3_key_v2(db, "main", text.data(), static_cast<int>(n));
  wipe(text.data(), text.size());
  return rc;
}

Result<Connection> open_keyed(const fs::path& path, const DataKey& key, int* failed_code) {
  auto fail = [&](Connection& conn) -> AppError {
    if (failed_code != nullptr) *failed_code = conn.last_extended_code();
    AppError e = conn.last_error();
    conn.close();
    return e;
  };
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, kOpenFlags, nullptr);
  Connection conn(raw);  // closes the handle SQLite hands back even on failure
  if (rc != SQLITE_OK) return fail(conn);
  sqlite3_extended_result_codes(raw, 1);
  if (apply_raw_key(raw, key) != SQLITE_OK) return fail(conn);
  if (sqlite3_busy_timeout(raw, kBusyTimeoutMs) != SQLITE_OK) return fail(conn);
  if (!conn.execute_batch(kKeyCheck).ok()) return fail(conn);
  if (!conn.execute_batch(kCacheSizeSql).ok()) return fail(conn);
  Status st = register_sql_functions(conn);
  if (!st.ok()) return fail(conn);
  return conn;
}

Result<bool> has_own_tables(Connection& conn) {
  QX_ASSIGN(Statement st, conn.prepare(kHasOwnTablesSql));
  return query_bool_row(st);
}

// The largest version in schema_migrations; a failure (no such table) counts as 0.
std::int64_t recorded_version(Connection& conn) {
  auto st = conn.prepare(kSchemaVersionSql);
  if (!st.ok()) return 0;
  auto v = query_i64_row(*st);
  return v.ok() ? *v : 0;
}

// ---- SQL functions

bool text_argument(sqlite3_context* ctx, sqlite3_value* value, const char* name, std::string_view& out) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      out = {};
      return true;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      out = std::string_view(text != nullptr ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
      if (is_valid_utf8(out)) return true;
      std::string message = std::string(name) + ": the argument is not valid UTF-8";
      sqlite3_result_error(ctx, message.c_str(), -1);
      return false;
    }
    default: {
      std::string message = std::string(name) + ": the argument must be text or NULL";
      sqlite3_result_error(ctx, message.c_str(), -1);
      return false;
    }
  }
}

void result_text(sqlite3_context* ctx, const std::string& text) {
  sqlite3_result_text64(ctx, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void qx_normalize(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
  std::string_view text;
  if (!text_argument(ctx, argv[0], "qx_normalize", text)) return;
  result_text(ctx, normalize_search_text(text));
}

void qx_digits(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
  std::string_view text;
  if (!text_argument(ctx, argv[0], "qx_digits", text)) return;
  result_text(ctx, keep_ascii_digits(fold_arabic_digits(text)));
}

Status migrate(Connection& conn, std::int64_t target) {
  QX_TRY(register_sql_functions(conn));
  if (recorded_version(conn) > kCurrentSchemaVersion) return ErrorKind::VaultNewerSchema;
  for (const Migration& m : migrations()) {
    if (m.version > target) break;
    if (migration_applied(conn, m.version)) continue;
    if (m.version == 1) {
      QX_ASSIGN(bool legacy, has_own_tables(conn));
      if (legacy) return ErrorKind::LegacyDataMigrationRequired;
    }
    QX_ASSIGN(Transaction tx, conn.begin_transaction());
    QX_TRY(conn.execute_batch(m.sql));
    QX_TRY(conn.execute("INSERT INTO schema_migrations (version, applied_at) VALUES (?1, ?2)", m.version,
                        format_timestamp_now()));
    QX_TRY(tx.commit());
  }
  return {};
}

}  // namespace

Status register_sql_functions(Connection& connection) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  static_assert(kFlags == 0x801);
  sqlite3* db = connection.handle();
  if (sqlite3_create_function_v2(db, "qx_normalize", 1, kFlags, nullptr, qx_normalize, nullptr, nullptr, nullptr) !=
      SQLITE_OK)
    return connection.last_error();
  if (sqlite3_create_function_v2(db, "qx_digits", 1, kFlags, nullptr, qx_digits, nullptr, nullptr, nullptr) !=
      SQLITE_OK)
    return connection.last_error();
  return {};
}

Result<Connection> open_keyed_connection(const fs::path& path, const DataKey& key) {
  return open_keyed(path, key, nullptr);
}

Result<VaultFileState> check_vault_file(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return ErrorKind::VaultMissing;
    return io_error_from_errno(errno, path.string());
  }
  // SQLite takes an empty file for a valid empty database, so this check is ours.
  if (!S_ISREG(st.st_mode) || st.st_size == 0) return ErrorKind::VaultIncomplete;
  constexpr std::int64_t kNs = 1'000'000'000;
  return VaultFileState{
      FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
      FileStamp{static_cast<std::int64_t>(st.st_size), st.st_mtim.tv_sec * kNs + st.st_mtim.tv_nsec,
                st.st_ctim.tv_sec * kNs + st.st_ctim.tv_nsec}};
}

Result<Connection> open_vault_database(const fs::path& path, const DataKey& key) {
  QX_TRY(check_vault_file(path));

  int code = 0;
  auto opened = open_keyed(path, key, &code);
  if (!opened.ok()) {
    const int primary = code & 0xFF;
    // A wrong key cannot be told from a damaged file: both fail the first read.
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return ErrorKind::VaultCorrupt;
    return std::move(opened).error();
  }
  Connection conn = std::move(opened).value();

  if (migration_applied(conn, 1)) {
    if (recorded_version(conn) > kCurrentSchemaVersion) return ErrorKind::VaultNewerSchema;
    return conn;
  }
  QX_ASSIGN(bool legacy, has_own_tables(conn));
  if (legacy) return ErrorKind::LegacyDataMigrationRequired;
  return ErrorKind::VaultIncomplete;  // created but never migrated
}

Status use_session_page_cache(Connection& conn) { return conn.execute_batch(kSessionCacheSizeSql); }

Result<Connection> create_vault_database(const fs::path& path, const DataKey& key) {
  // Created new (never over an existing file), 0600, before SQLite opens it.
  QX_TRY(files::write_new_file(path, ""));
  auto conn = open_keyed_connection(path, key);
  if (!conn.ok()) (void)files::remove_file(path);
  return conn;
}

Status run_migrations(Connection& connection) { return migrate(connection, kCurrentSchemaVersion); }

Status run_migrations_up_to(Connection& connection, std::int64_t target) { return migrate(connection, target); }

Status ensure_list_indexes(Connection& connection) {
  return in_transaction(connection, [&]() -> Status {
    for (std::string_view sql : list_indexes()) QX_TRY(connection.execute_batch(sql));
    return {};
  });
}

Status prepare_for_session(Connection& connection) {
  QX_TRY(run_migrations(connection));
  return ensure_list_indexes(connection);
}

std::int64_t read_schema_version(Connection& connection) { return recorded_version(connection); }

bool migration_applied(Connection& connection, std::int64_t version) {
  if (version == 1) {
    auto st = connection.prepare(
        "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'migration_baseline')");
    if (!st.ok()) return false;
    auto has = query_bool_row(*st);
    if (!has.ok() || !*has) return false;
  }
  auto st = connection.prepare(
      "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations') "
      "AND EXISTS (SELECT 1 FROM schema_migrations WHERE version = ?1)");
  if (!st.ok()) return false;
  auto applied = query_bool_row(*st, version);
  return applied.ok() && *applied;
}

std::string format_timestamp(std::chrono::sys_time<std::chrono::nanoseconds> time) {
  using namespace std::chrono;
  const auto day = floor<days>(time);
  const year_month_day ymd{day};
  const int y = static_cast<int>(ymd.year());
  if (y < 0 || y > 9999) return {};
  const hh_mm_ss<nanoseconds> tod{time - day};
  char buf[48];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", y, static_cast<unsigned>(ymd.month()),
                        static_cast<unsigned>(ymd.day()), static_cast<int>(tod.hours().count()),
                        static_cast<int>(tod.minutes().count()), static_cast<int>(tod.seconds().count()));
  std::string out(buf, static_cast<std::size_t>(n));
  if (auto ns = tod.subseconds().count(); ns != 0) {
    std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(ns));
    std::string_view frac(buf);
    while (frac.back() == '0') frac.remove_suffix(1);
    out += frac;
  }
  out += 'Z';
  return out;
}

std::string format_timestamp_now() {
  return format_timestamp(std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
}


}  // namespace tavrilo::db
