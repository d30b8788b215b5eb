// Opening, creating and migrating the vault's database, and the shared helpers
// of the db module, against real SQLCipher files.
#include "db/database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>

#include "db/db_test_support.h"
#include "support/harness.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::code_of;
using testing::exec_code;
using testing::make_vault;
using testing::scalar;
using testing::text_of;

// Lists the tables in name order, so that a test can compare the result with a literal vector and
// have an extra or missing table show up at once.
std::vector<std::string> table_names(db::Connection& conn) {
  std::vector<std::string> names;
  auto st = conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  // A function that returns a value cannot use ASSERT_*, which returns void on failure, so the
  // check here is an EXPECT.
  EXPECT_TRUE(st.ok());
  while (st->step().value()) names.push_back(st->column_text(0));
  return names;
}

// Creates or truncates the file and writes the bytes untranslated. An empty string still leaves a
// file of length zero, and the stream closes on return, before the path is opened as a database.
void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Each case puts something at the same file name in its own folder, then opens it with the one
// shared key. The expected code tells the outcomes apart, and "" stands for a successful open.
TEST(OpenVaultDatabase, ClassifiesEveryKindOfBadFile) {
  const DataKey key = DataKey::random();
  struct Case {
    const char* name;
    // This is a std::function and not a plain function pointer because some of the lambdas capture
    // the key.
    std::function<void(const fs::path&)> prepare;
    const char* code;
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, "VAULT_MISSING"},
      {"empty file", [](const fs::path& p) { write_file(p, ""); }, "VAULT_INCOMPLETE"},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "VAULT_INCOMPLETE"},
      {"plaintext SQLite",
       [](const fs::path& p) {
         // No key is set on this handle, so the pages are written as ordinary SQLite and cannot be
         // read as encrypted ones.
         sqlite3* raw = nullptr;
         sqlite3_open(p.c_str(), &raw);
         // SQLite writes nothing to a new file until the first change. Without these statements
         // the file would hold no pages and this would repeat the empty file case.
         sqlite3_exec(raw, "CREATE TABLE clients (id TEXT); INSERT INTO clients VALUES ('x');", nullptr, nullptr,
                      nullptr);
         sqlite3_close(raw);
       },
       "VAULT_CORRUPT"},
      {"random bytes", [](const fs::path& p) { write_file(p, std::string(8192, '\x5a')); }, "VAULT_CORRUPT"},
      {"wrong key", [](const fs::path& p) { make_vault(p, DataKey::random()); }, "VAULT_CORRUPT"},
      {"created, never migrated",
       [&](const fs::path& p) {
         auto c = db::create_vault_database(p, key);
         // A failed ASSERT leaves only this lambda. The loop below still goes on to open whatever
         // was made so far.
         ASSERT_TRUE(c.ok());
         // A first write that is no migration: the file gets its encrypted header.
         ASSERT_TRUE(c->execute_batch("PRAGMA user_version = 1").ok());
       },
       "VAULT_INCOMPLETE"},
      {"legacy tables without baseline",
       [&](const fs::path& p) {
         // Unlike the case before it, this file holds a user table, though no migration ever ran.
         // That turns the answer from incomplete into legacy data.
         auto c = db::create_vault_database(p, key);
         ASSERT_TRUE(c.ok());
         ASSERT_TRUE(c->execute_batch("CREATE TABLE clients (id TEXT, name TEXT); INSERT INTO clients VALUES "
                                      "('1', 'old');")
                         .ok());
       },
       "LEGACY_DATA_MIGRATION_REQUIRED"},
      {"version 7",
       [&](const fs::path& p) {
         // The schema is the ordinary migrated one and only the recorded version is raised to 7,
         // so the refusal must come from that row and not from any difference in the tables.
         auto c = make_vault(p, key);
         ASSERT_EQ(exec_code(c, "INSERT INTO schema_migrations VALUES (7, '2030-01-01T00:00:00Z')"), "");
       },
       "VAULT_NEWER_SCHEMA"},
      {"version 6", [&](const fs::path& p) { make_vault(p, key); }, ""},
      {"version 3", [&](const fs::path& p) { make_vault(p, key, 3); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for every case keeps the file of one from being found by the next.
    testing::TempDir dir;
    const fs::path path = dir.path() / "tavrilo.sqlite";
    c.prepare(path);
    // Opening checks the file but does not ask for the current version: version 3 is accepted just
    // like version 6, and upgrading is left to a separate call to run_migrations.
    auto opened = db::open_vault_database(path, key);
    EXPECT_EQ(code_of(opened), c.code) << (opened.ok() ? "" : opened.error().display());
  }
}

TEST(OpenVaultDatabase, UnreadableFolderIsAnIoFailure) {
  // Permission bits do not stop root, so the chmod below would have no effect and the test would
  // prove nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  testing::TempDir dir;
  fs::create_directory(dir.path() / "locked");
  ::chmod((dir.path() / "locked").c_str(), 0);
  // The file does not exist either, but with no search permission on its folder that cannot be
  // known. The result must be an I/O failure and not a missing vault, which a caller might answer
  // by making a new one.
  auto opened = db::open_vault_database(dir.path() / "locked" / "tavrilo.sqlite", DataKey::random());
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().kind(), ErrorKind::Io);
}

// Both databases are opened with open_keyed_connection, which skips the classification of
// open_vault_database, so the refusals seen here are those of run_migrations itself.
TEST(OpenVaultDatabase, LegacyAndNewerDatabasesAreLeftUnchanged) {
  testing::TempDir dir;
  const DataKey key = DataKey::random();
  const fs::path legacy = dir.path() / "legacy.sqlite";
  {
    auto c = db::create_vault_database(legacy, key);
    ASSERT_TRUE(c.ok());
    ASSERT_EQ(exec_code(*c, "CREATE TABLE clients (id TEXT)"), "");
  }
  {
    auto c = db::open_keyed_connection(legacy, key);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(code_of(db::run_migrations(*c)), "LEGACY_DATA_MIGRATION_REQUIRED");
    // Exactly one table means that the refused run did not leave even an empty schema_migrations
    // behind.
    EXPECT_EQ(table_names(*c), std::vector<std::string>{"clients"});
  }
  const fs::path newer = dir.path() / "newer.sqlite";
  {
    auto c = make_vault(newer, key);
    // The time is deliberately no timestamp: the version number alone decides.
    ASSERT_EQ(exec_code(c, "INSERT INTO schema_migrations VALUES (7, 'x')"), "");
  }
  auto c = db::open_keyed_connection(newer, key);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(code_of(db::run_migrations(*c)), "VAULT_NEWER_SCHEMA");
  EXPECT_EQ(db::read_schema_version(*c), 7);
  // Six rows from the migrations plus the one inserted above make 7, so the refused run added and
  // removed none.
  EXPECT_EQ(scalar(*c, "SELECT count(*) FROM schema_migrations"), 7);
}

TEST(CreateVaultDatabase, MakesAPrivateEncryptedFileAndRefusesAnExistingOne) {
  testing::TempDir dir;
  const DataKey key = DataKey::random();
  const fs::path path = dir.path() / "tavrilo.tmp";
  {
    auto c = db::create_vault_database(path, key);
    ASSERT_TRUE(c.ok());
    // A new database has no schema_migrations table yet, and its version reads as 0 rather than as
    // an error.
    EXPECT_EQ(db::read_schema_version(*c), 0);
    ASSERT_TRUE(db::run_migrations(*c).ok());
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The bytes on disk say nothing of the schema.
  const std::string bytes = testing::read_file(path);
  // A plaintext SQLite file starts with this string, and its schema page would hold the table name
  // looked for next. Finding neither shows that the header and the schema are both encrypted.
  EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);
  EXPECT_EQ(bytes.find("schema_migrations"), std::string::npos);

  // The first connection was closed with its block, so this failure comes from the file being
  // there and not from a lock on it.
  auto again = db::create_vault_database(path, key);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind(), ErrorKind::Io);
  EXPECT_TRUE(db::open_vault_database(path, key).ok()) << "the existing file was left alone";

  // A folder that does not exist: nothing is created, the error is an I/O one.
  auto nowhere = db::create_vault_database(dir.path() / "no" / "such.sqlite", key);
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error().kind(), ErrorKind::Io);
}

TEST(OpenKeyedConnection, SetsTheConnectionUp) {
  testing::TempDir dir;
  const DataKey key = DataKey::random();
  auto c = make_vault(dir.path() / "v.sqlite", key);
  // SQLite keeps this setting per connection and not in the file, so it has to be made at every
  // open.
  EXPECT_EQ(scalar(c, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(text_of(c, "PRAGMA cipher_memory_security"), "1");
  // SQLCipher 4 defaults: no cipher setting of our own besides memory security.
  EXPECT_EQ(scalar(c, "PRAGMA cipher_page_size"), 4096);
  EXPECT_EQ(scalar(c, "PRAGMA kdf_iter"), 256000);
  EXPECT_EQ(text_of(c, "PRAGMA cipher_hmac_algorithm"), "HMAC_SHA512");
  // In milliseconds: a statement that meets another connection's lock waits up to ten seconds
  // before it fails as busy.
  EXPECT_EQ(scalar(c, "PRAGMA busy_timeout"), 10000);
  // Autocommit is on again, so the migrations that just ran on this connection left no transaction
  // open.
  EXPECT_EQ(sqlite3_get_autocommit(c.handle()), 1);

  // A missing file is not created by the shared opening step.
  auto missing = db::open_keyed_connection(dir.path() / "none.sqlite", key);
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(fs::exists(dir.path() / "none.sqlite"));
}

TEST(RunMigrations, FreshDatabaseReachesSixOnceWithOneRowPerMigration) {
  testing::TempDir dir;
  const DataKey key = DataKey::random();
  auto c = make_vault(dir.path() / "v.sqlite", key);
  EXPECT_EQ(db::read_schema_version(c), 6);
  for (std::int64_t v = 1; v <= 6; ++v) EXPECT_TRUE(db::migration_applied(c, v)) << v;
  EXPECT_FALSE(db::migration_applied(c, 7));
  // The fraction is optional because format_timestamp leaves it out when it is zero, and it has at
  // most nine digits, for nanoseconds.
  const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,9})?Z)");
  auto st = c.prepare("SELECT version, applied_at FROM schema_migrations ORDER BY version");
  ASSERT_TRUE(st.ok());
  // Counts up with each row, so a gap, a duplicate or a wrong start fails inside the loop. Ending
  // at 7 proves that there were exactly six rows.
  std::int64_t expected = 1;
  while (st->step().value()) {
    EXPECT_EQ(st->column_int64(0), expected++);
    EXPECT_TRUE(std::regex_match(st->column_text(1), stamp)) << st->column_text(1);
  }
  EXPECT_EQ(expected, 7);

  ASSERT_TRUE(db::run_migrations(c).ok());
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM schema_migrations"), 6) << "a current database is left as it is";

  // The seeded rows.
  EXPECT_EQ(text_of(c, "SELECT name FROM migration_baseline WHERE id = 1"), "canonical-pre-release-2026-09-04");
  const std::string uuid = text_of(c, "SELECT installation_uuid FROM app_metadata WHERE id = 1");
  EXPECT_TRUE(std::regex_match(uuid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
      << uuid;
  // These times have exactly three fraction digits, zeros included, unlike the applied_at stamps
  // above, whose fraction varies in length.
  const std::regex sqlite_stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  EXPECT_TRUE(std::regex_match(text_of(c, "SELECT created_at FROM app_metadata"), sqlite_stamp));
  // The comparison is done in SQL and gives 1, read as text. Two separate readings of the clock
  // could differ, so the seed must store one instant in both columns.
  EXPECT_EQ(text_of(c, "SELECT created_at = updated_at FROM app_settings"), "1");
  EXPECT_TRUE(std::regex_match(text_of(c, "SELECT created_at FROM app_settings"), sqlite_stamp));
  // One string checks all these defaults together. In SQL, joining with a NULL gives NULL, so a
  // single unset column would turn the whole result into "<null>".
  EXPECT_EQ(text_of(c,
                    "SELECT language || ',' || theme || ',' || date_format || ',' || week_starts_on || ',' || "
                    "lock_timeout_minutes || ',' || usage_counters_enabled || ',' || keep_running_in_tray "
                    "FROM app_settings WHERE id = 1"),
            "ar,system,dd/MM/yyyy,6,15,0,0");
}

TEST(RunMigrations, FailingMigrationLeavesThePreviousVersion) {
  testing::TempDir dir;
  const DataKey key = DataKey::random();
  // Stops at version 4, so that migration 5 is the next to run.
  auto c = make_vault(dir.path() / "v.sqlite", key, 4);
  // Something in the way of migration 5 makes it fail as a whole.
  ASSERT_EQ(exec_code(c, "CREATE TABLE pending_file_deletions (x INTEGER)"), "");
  EXPECT_EQ(code_of(db::run_migrations(c)), "OPERATION_FAILED");
  EXPECT_EQ(db::read_schema_version(c), 4);
  EXPECT_EQ(sqlite3_get_autocommit(c.handle()), 1) << "the failed migration's transaction was rolled back";
  // With the obstacle gone, the same call must succeed. Anything left over from the failed attempt
  // could collide here, so this also checks that the rollback was complete.
  ASSERT_EQ(exec_code(c, "DROP TABLE pending_file_deletions"), "");
  ASSERT_TRUE(db::run_migrations(c).ok());
  EXPECT_EQ(db::read_schema_version(c), 6);
}

// A vault of version 2 with rows that break the rules of version 3, brought to 3,
// given more rows there (as an older release wrote them), then opened as it is
// and upgraded to 6 the way unlock does.
TEST(RunMigrations, VersionThreeDatabaseUpgradesKeepingItsRowsAndRepairs) {
  testing::TempDir dir;
  const DataKey key = DataKey::random();
  const fs::path path = dir.path() / "tavrilo.sqlite";
  // The quotes are part of the value, so it can be spliced into the SQL as a literal.
  const std::string t = "'2025-01-01T00:00:00Z'";
  {
    auto c = make_vault(path, key, 2);
    // Parents come before the rows that refer to them, because foreign keys are enforced on this
    // connection. Three things here must be repaired later: the task 'both' and the expense each
    // link a client and a case, and the case_clients row points at a power of attorney.
    const std::string rows =
        "INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES "
        "  ('c1111111-1111-4111-8111-111111111111', 'C-1', 'أحمد', " + t + ", " + t + "),"
        "  ('c2222222-2222-4222-8222-222222222222', 'C-2', 'Mona', " + t + ", " + t + ");"
        "INSERT INTO cases (id, internal_number, created_at, updated_at, judicial_year) VALUES "
        "  ('a1111111-1111-4111-8111-111111111111', 'K-1', " + t + ", " + t + ", 89);"
        "INSERT INTO powers_of_attorney (id, internal_sequence, created_at, updated_at) VALUES "
        "  ('b1111111-1111-4111-8111-111111111111', 'P-1', " + t + ", " + t + ");"
        "INSERT INTO power_of_attorney_clients VALUES "
        "  ('b1111111-1111-4111-8111-111111111111', 'c1111111-1111-4111-8111-111111111111', " + t + ");"
        "INSERT INTO case_clients (case_id, client_id, power_of_attorney_id, created_at, updated_at) VALUES "
        "  ('a1111111-1111-4111-8111-111111111111', 'c1111111-1111-4111-8111-111111111111', "
        "   'b1111111-1111-4111-8111-111111111111', " + t + ", " + t + ");"
        "INSERT INTO tasks (id, client_id, case_id, title, due_date, reminder_minutes, created_at, updated_at) VALUES "
        "  ('d1111111-1111-4111-8111-111111111111', 'c2222222-2222-4222-8222-222222222222', "
        "   'a1111111-1111-4111-8111-111111111111', 'both', '2025-02-01', 30, " + t + ", " + t + "),"
        "  ('d2222222-2222-4222-8222-222222222222', 'c2222222-2222-4222-8222-222222222222', NULL, "
        "   'client only', '2025-02-01', NULL, " + t + ", " + t + ");"
        "INSERT INTO expenses (id, case_id, client_id, amount_minor, expense_date, expense_type, created_at, "
        "updated_at) VALUES ('e1111111-1111-4111-8111-111111111111', 'a1111111-1111-4111-8111-111111111111', "
        "  'c1111111-1111-4111-8111-111111111111', 500, '2025-01-05', 'COURT_FEE', " + t + ", " + t + ");"
        "INSERT INTO attachments (id, expense_id, original_filename, stored_filename, relative_path, "
        "file_size_bytes, sha256, created_at, updated_at) VALUES ('f1111111-1111-4111-8111-111111111111', "
        "  'e1111111-1111-4111-8111-111111111111', 'receipt.pdf', 'x.pdf', 'ab/x.pdf', 10, '" +
        std::string(64, 'a') + "', " + t + ", " + t + ");";
    ASSERT_EQ(exec_code(c, rows), "");
    ASSERT_TRUE(db::run_migrations_up_to(c, 3).ok());
    // Written at version 3, these rows use the reminder columns and table that later migrations
    // remove. The language is set to 'en' because the seeded value is 'ar': a settings row that
    // was seeded again instead of kept would show.
    ASSERT_EQ(exec_code(c,
                        "INSERT INTO hearings (id, case_id, hearing_date, reminder_minutes, created_at, updated_at) "
                        "VALUES ('h1111111-1111-4111-8111-111111111111', 'a1111111-1111-4111-8111-111111111111', "
                        "'2025-03-01', 60, " + t + ", " + t + ");"
                        "UPDATE app_settings SET default_reminder_minutes = 120, autostart_enabled = 1, "
                        "language = 'en';"
                        "INSERT INTO reminder_deliveries VALUES ('TASK', 'd2222222-2222-4222-8222-222222222222', "
                        "'2025-02-01', " + t + ");"),
              "");
  }
  auto opened = db::open_vault_database(path, key);
  ASSERT_TRUE(opened.ok()) << opened.error().display();
  db::Connection c = std::move(opened).value();
  // Opening alone changed nothing; the upgrade starts only with the next call.
  EXPECT_EQ(db::read_schema_version(c), 3);
  ASSERT_TRUE(db::run_migrations(c).ok());
  EXPECT_EQ(db::read_schema_version(c), 6);
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM schema_migrations WHERE version IN (4, 5, 6)"), 3);

  // The repairs of migration 3: one link left where there were two; no pointer.
  EXPECT_EQ(text_of(c, "SELECT client_id FROM tasks WHERE title = 'both'"), "<null>");
  // Of the two links the case is the one kept. The task that had only a client, checked next, must
  // keep it.
  EXPECT_EQ(text_of(c, "SELECT case_id FROM tasks WHERE title = 'both'"), "a1111111-1111-4111-8111-111111111111");
  EXPECT_EQ(text_of(c, "SELECT client_id FROM tasks WHERE title = 'client only'"),
            "c2222222-2222-4222-8222-222222222222");
  EXPECT_EQ(text_of(c, "SELECT client_id FROM expenses"), "<null>");
  // Only the pointer in case_clients is cleared. The row that ties the client to the power of
  // attorney stays and is counted below.
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM case_clients WHERE power_of_attorney_id IS NOT NULL"), 0);
  // Every row is still there, the expense's document included.
  EXPECT_EQ(scalar(c,
                   "SELECT (SELECT count(*) FROM clients) || (SELECT count(*) FROM cases) || "
                   "(SELECT count(*) FROM case_clients) || (SELECT count(*) FROM tasks) || "
                   "(SELECT count(*) FROM expenses) || (SELECT count(*) FROM attachments) || "
                   "(SELECT count(*) FROM hearings) || (SELECT count(*) FROM power_of_attorney_clients)"),
            21121111);
  EXPECT_EQ(text_of(c, "SELECT full_name FROM clients WHERE internal_number = 'C-1'"), "أحمد");
  EXPECT_EQ(scalar(c, "SELECT judicial_year FROM cases"), 89);
  // Reads as 'en', 0 and 15: the language changed at version 3, followed by the tray setting and
  // the lock timeout at their defaults.
  EXPECT_EQ(text_of(c, "SELECT language || keep_running_in_tray || lock_timeout_minutes FROM app_settings"),
            "en015");
  // Looks at every kind of schema object, so an index or trigger left behind with such a name
  // would count as well as a table.
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM sqlite_master WHERE name LIKE '%reminder%'"), 0);
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM pragma_table_info('tasks') WHERE name = 'reminder_minutes'"), 0);
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM pragma_foreign_key_check"), 0) << "no row breaks a foreign key";
}

TEST(SqlFunctions, FoldAndKeepDigitsAndRefuseNonText) {
  testing::TempDir dir;
  auto c = make_vault(dir.path() / "v.sqlite", DataKey::random());
  // NULL in gives an empty text out, not NULL, which text_of would show as "<null>".
  EXPECT_EQ(text_of(c, "SELECT qx_normalize(NULL)"), "");
  EXPECT_EQ(text_of(c, "SELECT qx_digits(NULL)"), "");
  // Arabic-Indic digits become ASCII ones and everything else is dropped. The result is text, not
  // a number, so the leading zero in the next line survives.
  EXPECT_EQ(text_of(c, "SELECT qx_digits('١٢-٣ab')"), "123");
  EXPECT_EQ(text_of(c, "SELECT qx_digits('٠١٢ab3')"), "0123");
  // Four foldings at once: outer spaces go, inner runs shrink to one space, the alef loses its
  // hamza, and the shadda is removed.
  EXPECT_EQ(text_of(c, "SELECT qx_normalize('  أحمد   محمّد ')"), "احمد محمد");
  EXPECT_EQ(exec_code(c, "SELECT qx_normalize(1)"), "OPERATION_FAILED");
  EXPECT_EQ(exec_code(c, "SELECT qx_digits(x'00')"), "OPERATION_FAILED");
  // The cast relabels the bytes as text without checking them, and 0xff never occurs in UTF-8. The
  // function therefore has to validate its input itself.
  EXPECT_EQ(exec_code(c, "SELECT qx_normalize(CAST(x'ff41' AS TEXT))"), "OPERATION_FAILED");
  // Deterministic: usable in an index expression.
  EXPECT_EQ(exec_code(c, "CREATE TEMP TABLE t (x TEXT); CREATE INDEX temp.ti ON t (qx_normalize(x));"), "");
  // Registering again replaces the functions and keeps them working.
  ASSERT_TRUE(db::register_sql_functions(c).ok());
  EXPECT_EQ(text_of(c, "SELECT qx_normalize('ABC')"), "abc");
}

TEST(FormatTimestamp, FractionOnlyWhenNotZero) {
  using namespace std::chrono;
  // Held in nanoseconds, so that the fractions added below are exact.
  const sys_time<nanoseconds> base = sys_days{2026y / 1 / 2} + 3h + 4min + 5s;
  EXPECT_EQ(db::format_timestamp(base), "2026-01-02T03:04:05Z");
  // Trailing zeros are cut, so .120000000 becomes .12, while the leading zeros of the next case
  // must stay or 1 ns would read as a tenth of a second.
  EXPECT_EQ(db::format_timestamp(base + 120ms), "2026-01-02T03:04:05.12Z");
  EXPECT_EQ(db::format_timestamp(base + 1ns), "2026-01-02T03:04:05.000000001Z");
  EXPECT_EQ(db::format_timestamp(base + 999999999ns), "2026-01-02T03:04:05.999999999Z");
  // Half a second before the epoch is a negative count. It has to be rounded down to 23:59:59 with
  // .5 left over; rounding toward zero would give 00:00:00 of the next day and a negative
  // fraction.
  EXPECT_EQ(db::format_timestamp(sys_days{1969y / 12 / 31} + 23h + 59min + 59s + 500ms), "1969-12-31T23:59:59.5Z");
  // The last digit of a fraction may not be 0, which holds the current time to the same trimming
  // rule.
  EXPECT_TRUE(std::regex_match(db::format_timestamp_now(),
                               std::regex(R"(20\d\d-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{0,8}[1-9])?Z)")));
}

}  // namespace
}  // namespace tavrilo
