// The layout at version 6 as the database itself reports it, and the rules the
// schema keeps on its own: constraints, triggers, foreign-key actions, the view.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "db/db_test_support.h"
#include "support/harness.h"

namespace tavrilo {
namespace {

using testing::exec_code;
using testing::make_vault;
using testing::scalar;
using testing::text_of;

using Columns = std::vector<std::string>;

// "name TYPE [NN] [=default] [PKn]" for each column, in table order.
Columns columns_of(db::Connection& c, const std::string& table) {
  Columns out;
  auto st = c.prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1) ORDER BY cid");
  // These checks are EXPECT and not ASSERT because a fatal gtest assertion returns without a
  // value, which a function returning Columns cannot do.
  EXPECT_TRUE(st.ok());
  EXPECT_TRUE(st->bind_all(table).ok());
  while (st->step().value()) {
    // The parts are added in one fixed order, and expected_tables() has to spell them the same
    // way. The language column of app_settings, for example, becomes "language TEXT NN ='ar'".
    std::string s = st->column_text(0) + " " + st->column_text(1);
    if (st->column_int64(2) != 0) s += " NN";
    // dflt_value is NULL for a column without a default, otherwise the default's SQL text. A text
    // default therefore keeps its quotes (='ar') and a number has none (=6).
    if (!st->column_is_null(3)) s += " =" + st->column_text(3);
    // pk is 0 outside the primary key and otherwise the column's place in it, counted from 1. A
    // key of two columns shows as PK1 and PK2, as case_id and client_id do in case_clients, so
    // swapping the key's columns is noticed too.
    if (st->column_int64(4) != 0) s += " PK" + std::to_string(st->column_int64(4));
    out.push_back(s);
  }
  return out;
}

// The wanted layout, keyed by table name, with each column in the form columns_of() writes. A
// schema change has to be repeated here at the column's real position: keep_running_in_tray and
// judicial_year stand after updated_at because that is where the database reports them.
const std::map<std::string, Columns>& expected_tables() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid for callers.
  static const std::map<std::string, Columns> tables = {
      {"schema_migrations", {"version INTEGER PK1", "applied_at TEXT NN"}},
      {"migration_baseline", {"id INTEGER PK1", "name TEXT NN"}},
      {"app_metadata", {"id INTEGER PK1", "installation_uuid TEXT NN", "created_at TEXT NN", "updated_at TEXT NN"}},
      // A STRICT table makes every non-rowid key column NOT NULL by itself.
      {"spike_records", {"id TEXT NN PK1", "value TEXT NN", "created_at TEXT NN"}},
      {"lawyer_profile",
       {"id INTEGER PK1", "full_name TEXT NN", "bar_number TEXT", "phone TEXT", "office_address TEXT",
        "created_at TEXT NN", "updated_at TEXT NN"}},
      {"app_settings",
       {"id INTEGER PK1", "language TEXT NN ='ar'", "theme TEXT NN ='system'", "date_format TEXT NN ='dd/MM/yyyy'",
        "week_starts_on INTEGER NN =6", "lock_timeout_minutes INTEGER NN =15", "usage_counters_enabled INTEGER NN =0",
        "created_at TEXT NN", "updated_at TEXT NN", "keep_running_in_tray INTEGER NN =0"}},
      {"clients",
       {"id TEXT NN PK1", "internal_number TEXT NN", "full_name TEXT NN", "national_id TEXT", "primary_phone TEXT",
        "normalized_phone TEXT", "email TEXT", "address TEXT", "notes TEXT", "archived_at TEXT", "created_at TEXT NN",
        "updated_at TEXT NN"}},
      {"powers_of_attorney",
       {"id TEXT NN PK1", "internal_sequence TEXT NN", "official_number TEXT", "issue_year INTEGER", "issue_date TEXT",
        "notary_office TEXT", "notes TEXT", "archived_at TEXT", "created_at TEXT NN", "updated_at TEXT NN"}},
      {"power_of_attorney_clients",
       {"power_of_attorney_id TEXT NN PK1", "client_id TEXT NN PK2", "created_at TEXT NN"}},
      {"power_of_attorney_lawyers",
       {"id TEXT NN PK1", "power_of_attorney_id TEXT NN", "full_name TEXT NN", "bar_number TEXT", "notes TEXT",
        "created_at TEXT NN", "updated_at TEXT NN"}},
      {"cases",
       {"id TEXT NN PK1", "internal_number TEXT NN", "official_number TEXT", "official_year INTEGER", "case_type TEXT",
        "litigation_degree TEXT", "court_name TEXT", "circuit_name TEXT", "status TEXT NN ='ACTIVE'", "filed_on TEXT",
        "closed_on TEXT", "subject TEXT", "notes TEXT", "archived_at TEXT", "created_at TEXT NN", "updated_at TEXT NN",
        "judicial_year INTEGER"}},
      {"case_clients",
       {"case_id TEXT NN PK1", "client_id TEXT NN PK2", "legal_capacity TEXT", "power_of_attorney_id TEXT",
        "notes TEXT", "created_at TEXT NN", "updated_at TEXT NN"}},
      {"case_opponents",
       {"id TEXT NN PK1", "case_id TEXT NN", "full_name TEXT NN", "legal_capacity TEXT", "lawyer_name TEXT",
        "phone TEXT", "address TEXT", "notes TEXT", "created_at TEXT NN", "updated_at TEXT NN"}},
      {"hearings",
       {"id TEXT NN PK1", "case_id TEXT NN", "previous_hearing_id TEXT", "hearing_date TEXT NN", "hearing_time TEXT",
        "hearing_type TEXT", "location TEXT", "circuit_name TEXT", "required_documents TEXT", "notes TEXT",
        "decision_text TEXT", "status TEXT NN ='SCHEDULED'", "completed_at TEXT", "created_at TEXT NN",
        "updated_at TEXT NN"}},
      {"tasks",
       {"id TEXT NN PK1", "client_id TEXT", "case_id TEXT", "title TEXT NN", "details TEXT", "notes TEXT",
        "due_date TEXT NN", "completed INTEGER NN =0", "completed_at TEXT", "created_at TEXT NN", "updated_at TEXT NN"}},
      {"case_fee_agreements",
       {"id TEXT NN PK1", "case_id TEXT NN", "amount_minor INTEGER NN", "agreement_date TEXT", "notes TEXT",
        "created_at TEXT NN", "updated_at TEXT NN"}},
      {"payments",
       {"id TEXT NN PK1", "case_id TEXT NN", "payer_client_id TEXT NN", "amount_minor INTEGER NN",
        "payment_date TEXT NN", "payment_method TEXT", "notes TEXT", "created_at TEXT NN", "updated_at TEXT NN"}},
      {"expenses",
       {"id TEXT NN PK1", "case_id TEXT", "client_id TEXT", "amount_minor INTEGER NN", "expense_date TEXT NN",
        "expense_type TEXT NN", "notes TEXT", "created_at TEXT NN", "updated_at TEXT NN"}},
      {"attachments",
       {"id TEXT NN PK1", "client_id TEXT", "case_id TEXT", "power_of_attorney_id TEXT", "expense_id TEXT",
        "original_filename TEXT NN", "stored_filename TEXT NN", "relative_path TEXT NN", "mime_type TEXT",
        "file_size_bytes INTEGER NN", "sha256 TEXT NN", "category TEXT NN ='OTHER'", "description TEXT",
        "document_date TEXT", "created_at TEXT NN", "updated_at TEXT NN"}},
      {"backup_history",
       {"id TEXT NN PK1", "started_at TEXT NN", "completed_at TEXT", "status TEXT NN", "archive_size_bytes INTEGER",
        "error_code TEXT", "created_at TEXT NN"}},
      {"usage_counters", {"counter_name TEXT NN PK1", "count INTEGER NN =0", "updated_at TEXT NN"}},
      {"search_index",
       {"entity_type TEXT NN PK1", "entity_id TEXT NN PK2", "title TEXT NN", "subtitle TEXT",
        "normalized_text TEXT NN", "updated_at TEXT NN"}},
      {"pending_file_deletions", {"relative_path TEXT NN PK1"}},
  };
  return tables;
}

// Compares in both directions. The loop over the expected tables finds missing or changed columns,
// and the comparison of the two name sets at the end finds a table that exists in the database but
// is not listed.
TEST(Schema, TablesAtVersionSixAreStrictWithTheirColumnsInOrder) {
  testing::TempDir dir;
  auto c = make_vault(dir.path() / "v.sqlite", DataKey::random());
  std::set<std::string> actual;
  // The type filter leaves out views, virtual tables and their shadow tables, the schema filter
  // leaves out the temp schema, and the name filter leaves out SQLite's own tables, such as
  // sqlite_schema, which are no part of the layout.
  auto st = c.prepare("SELECT name, strict FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                      "AND name NOT LIKE 'sqlite_%'");
  ASSERT_TRUE(st.ok());
  while (st->step().value()) {
    actual.insert(st->column_text(0));
    // The strict column is 1 for a table declared STRICT. The table's name goes into the message
    // because the loop runs on after a failure and may report several tables.
    EXPECT_EQ(st->column_int64(1), 1) << st->column_text(0) << " is not STRICT";
  }
  std::set<std::string> expected;
  for (const auto& [name, cols] : expected_tables()) {
    expected.insert(name);
    EXPECT_EQ(columns_of(c, name), cols) << name;
  }
  EXPECT_EQ(actual, expected);
}

TEST(Schema, IndexesAtVersionSix) {
  testing::TempDir dir;
  auto c = make_vault(dir.path() / "v.sqlite", DataKey::random());
  // name -> "table(col, col DESC) [WHERE ...]"
  const std::map<std::string, std::string> expected = {
      {"idx_clients_active_internal_number", "clients(internal_number) partial"},
      {"idx_clients_normalized_phone", "clients(normalized_phone)"},
      {"idx_clients_full_name", "clients(full_name)"},
      {"idx_powers_of_attorney_official_number", "powers_of_attorney(official_number)"},
      {"idx_powers_of_attorney_active_sequence", "powers_of_attorney(internal_sequence) partial"},
      {"idx_power_of_attorney_clients_client", "power_of_attorney_clients(client_id)"},
      {"idx_power_of_attorney_lawyers_poa", "power_of_attorney_lawyers(power_of_attorney_id)"},
      {"idx_cases_official_number_year", "cases(official_number, official_year)"},
      {"idx_cases_active_internal_number", "cases(internal_number) partial"},
      {"idx_cases_status", "cases(status)"},
      {"idx_case_clients_client", "case_clients(client_id)"},
      {"idx_case_clients_poa", "case_clients(power_of_attorney_id)"},
      {"idx_case_opponents_case", "case_opponents(case_id)"},
      {"idx_hearings_case_date", "hearings(case_id, hearing_date)"},
      {"idx_hearings_date_status", "hearings(hearing_date, status)"},
      {"idx_hearings_previous", "hearings(previous_hearing_id)"},
      {"idx_tasks_due_completed", "tasks(due_date, completed)"},
      {"idx_tasks_case", "tasks(case_id)"},
      {"idx_tasks_client", "tasks(client_id)"},
      {"idx_payments_case_date", "payments(case_id, payment_date DESC)"},
      {"idx_payments_payer_date", "payments(payer_client_id, payment_date DESC)"},
      {"idx_expenses_case_date", "expenses(case_id, expense_date DESC)"},
      {"idx_expenses_client_date", "expenses(client_id, expense_date DESC)"},
      {"idx_attachments_client", "attachments(client_id)"},
      {"idx_attachments_case", "attachments(case_id)"},
      {"idx_attachments_poa", "attachments(power_of_attorney_id)"},
      {"idx_attachments_expense", "attachments(expense_id)"},
      {"idx_backup_history_completed", "backup_history(completed_at DESC)"},
      {"idx_search_index_normalized_prefix", "search_index(normalized_text)"},
  };
  std::map<std::string, std::string> actual;
  auto st = c.prepare(
      "SELECT m.name, m.tbl_name, l.\"unique\", l.partial FROM sqlite_master AS m "
      "JOIN pragma_index_list(m.tbl_name) AS l ON l.name = m.name "
      "WHERE m.type = 'index' AND m.sql IS NOT NULL");
  ASSERT_TRUE(st.ok());
  while (st->step().value()) {
    const std::string name = st->column_text(0);
    // An index behind a UNIQUE constraint never gets this far, as its sql is NULL. What fails here
    // is one made by CREATE UNIQUE INDEX.
    EXPECT_EQ(st->column_int64(2), 0) << name << " must not be UNIQUE";
    std::string desc = st->column_text(1) + "(";
    // index_xinfo is used because plain index_info does not report the sort direction. It also
    // lists the auxiliary columns SQLite stores in the index, such as the rowid, and key = 1 drops
    // those. seqno is the column's place in the index, which decides what lookups it can serve.
    auto cols = c.prepare("SELECT name, \"desc\" FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno");
    ASSERT_TRUE(cols.ok());
    ASSERT_TRUE(cols->bind_all(name).ok());
    bool first = true;
    while (cols->step().value()) {
      // Only descending columns are marked. The index on payments by case and date comes out as
      // "payments(case_id, payment_date DESC)", with no mark on the ascending case_id.
      desc += (first ? "" : ", ") + cols->column_text(0) + (cols->column_int64(1) ? " DESC" : "");
      first = false;
    }
    desc += ")";
    if (st->column_int64(3)) desc += " partial";
    actual[name] = desc;
  }
  EXPECT_EQ(actual, expected);
  // The partial indexes hold the active rows only.
  EXPECT_NE(text_of(c, "SELECT sql FROM sqlite_master WHERE name = 'idx_cases_active_internal_number'")
                .find("WHERE archived_at IS NULL"),
            std::string::npos);
}

// Each key is one line of text, "child(columns) -> parent(columns) ACTION", where the action is
// the one taken on delete. Sets are compared because the order in which keys are declared has no
// meaning, while a key that is missing, extra or has another action changes the set.
TEST(Schema, ForeignKeysWithTheirActions) {
  testing::TempDir dir;
  auto c = make_vault(dir.path() / "v.sqlite", DataKey::random());
  const std::set<std::string> expected = {
      "power_of_attorney_clients(power_of_attorney_id) -> powers_of_attorney(id) CASCADE",
      "power_of_attorney_clients(client_id) -> clients(id) RESTRICT",
      "power_of_attorney_lawyers(power_of_attorney_id) -> powers_of_attorney(id) CASCADE",
      "case_clients(case_id) -> cases(id) CASCADE",
      "case_clients(client_id) -> clients(id) RESTRICT",
      "case_clients(power_of_attorney_id,client_id) -> power_of_attorney_clients(power_of_attorney_id,client_id) "
      "RESTRICT",
      "case_opponents(case_id) -> cases(id) CASCADE",
      "hearings(case_id) -> cases(id) CASCADE",
      "hearings(previous_hearing_id) -> hearings(id) SET NULL",
      "tasks(client_id) -> clients(id) SET NULL",
      "tasks(case_id) -> cases(id) SET NULL",
      "case_fee_agreements(case_id) -> cases(id) CASCADE",
      "payments(case_id,payer_client_id) -> case_clients(case_id,client_id) RESTRICT",
      "expenses(case_id) -> cases(id) SET NULL",
      "expenses(client_id) -> clients(id) SET NULL",
      "attachments(client_id) -> clients(id) CASCADE",
      "attachments(case_id) -> cases(id) CASCADE",
      "attachments(power_of_attorney_id) -> powers_of_attorney(id) CASCADE",
      "attachments(expense_id) -> expenses(id) CASCADE",
  };
  std::set<std::string> actual;
  auto st = c.prepare(
      "SELECT m.name || '(' || group_concat(f.\"from\", ',') || ') -> ' || f.\"table\" || '(' || "
      "group_concat(f.\"to\", ',') || ') ' || f.on_delete "
      "FROM sqlite_master AS m JOIN pragma_foreign_key_list(m.name) AS f "
      "WHERE m.type = 'table' GROUP BY m.name, f.id ORDER BY m.name, f.id");
  ASSERT_TRUE(st.ok());
  while (st->step().value()) actual.insert(st->column_text(0));
  EXPECT_EQ(actual, expected);
}

// Fixes which triggers exist and on which tables, and the shape of the one view. What the triggers
// do is tested by RuleBreakingWritesFailWithTheirCodes, and what the view returns by the test of
// the current power of attorney.
TEST(Schema, TriggersAndView) {
  testing::TempDir dir;
  auto c = make_vault(dir.path() / "v.sqlite", DataKey::random());
  std::map<std::string, std::string> triggers;
  auto st = c.prepare("SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger'");
  ASSERT_TRUE(st.ok());
  while (st->step().value()) triggers[st->column_text(0)] = st->column_text(1);
  const std::map<std::string, std::string> expected = {
      {"tasks_case_or_client_insert", "tasks"},
      {"tasks_case_or_client_update", "tasks"},
      {"expenses_case_or_client_insert", "expenses"},
      {"expenses_case_or_client_update", "expenses"},
      {"case_clients_poa_pointer_retired_insert", "case_clients"},
      {"case_clients_poa_pointer_retired_update", "case_clients"},
      {"poa_clients_one_active_poa", "power_of_attorney_clients"},
      {"poa_restore_one_active_poa", "powers_of_attorney"},
  };
  EXPECT_EQ(triggers, expected);
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM sqlite_master WHERE type = 'view'"), 1);
  EXPECT_EQ(text_of(c, "SELECT group_concat(name, ',') FROM pragma_table_info('client_current_poa')"),
            "client_id,power_of_attorney_id");
  // SQLite keeps the text of CREATE VIEW as it was written, so the parts below must match it
  // letter for letter, spaces included. In the ordering, (p.archived_at IS NULL) is 1 for an
  // active record and 0 for an archived one, so DESC puts the active ones first.
  const std::string view_sql = text_of(c, "SELECT sql FROM sqlite_master WHERE name = 'client_current_poa'");
  for (const char* part : {"row_number() OVER", "PARTITION BY pc.client_id",
                           "ORDER BY (p.archived_at IS NULL) DESC, p.created_at DESC, p.id ASC"})
    EXPECT_NE(view_sql.find(part), std::string::npos) << part;
}

// A small office: two clients, a case with one of them, two powers of attorney.
constexpr const char* kT = "'2025-01-01T00:00:00Z'";
// Gives a quoted SQL literal, to be joined into a statement without further quotes. Eight copies
// of the character and the fixed tail of 28 make 36 characters, the length of a UUID: id('a') is
// 'aaaaaaaa-0000-4000-8000-000000000000'. Different characters give different ids, which sort as
// their characters do.
std::string id(char c) { return "'" + std::string(8, c) + "-0000-4000-8000-000000000000'"; }

// The starting point the rule tests count on. Client 1 is in case K-1 and linked to the active
// P-1. Client 2 has no links at all. P-2 is active and P-3 archived, both without clients.
// Changing any of these changes what the cases below prove.
db::Connection seeded(const std::filesystem::path& path) {
  auto c = make_vault(path, DataKey::random());
  // kT carries its own quotes, so it is joined into the SQL bare, like the results of id().
  const std::string t = kT;
  const std::string sql =
      "INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES "
      "(" + id('1') + ", 'C-1', 'One', " + t + ", " + t + "), (" + id('2') + ", 'C-2', 'Two', " + t + ", " + t + ");"
      "INSERT INTO cases (id, internal_number, created_at, updated_at) VALUES (" + id('a') + ", 'K-1', " + t + ", " +
      t + ");"
      "INSERT INTO case_clients (case_id, client_id, created_at, updated_at) VALUES (" + id('a') + ", " + id('1') +
      ", " + t + ", " + t + ");"
      "INSERT INTO powers_of_attorney (id, internal_sequence, created_at, updated_at, archived_at) VALUES "
      "(" + id('p') + ", 'P-1', " + t + ", " + t + ", NULL),"
      "(" + id('q') + ", 'P-2', " + t + ", " + t + ", NULL),"
      "(" + id('r') + ", 'P-3', " + t + ", " + t + ", " + t + ");"
      "INSERT INTO power_of_attorney_clients VALUES (" + id('p') + ", " + id('1') + ", " + t + ");";
  // exec_code gives an empty string when the whole script ran. The rows go in parents first,
  // because the link tables refer to cases, clients and powers of attorney that must already be
  // there.
  EXPECT_EQ(exec_code(c, sql), "");
  return c;
}

// Each case is one script and the code it must end with, an empty code meaning that the write is
// accepted. Accepted writes stand beside refused ones to mark where a rule ends: the archived P-3
// may be linked to client 1, who already has the active P-1, but clearing its archived_at
// afterwards is refused.
TEST(Schema, RuleBreakingWritesFailWithTheirCodes) {
  testing::TempDir dir;
  auto c = seeded(dir.path() / "v.sqlite");
  const std::string t = kT;
  // The shared beginning of an INSERT, to which each case adds its VALUES. client_id comes before
  // case_id here, while in the expense text below case_id comes first.
  const std::string task = "INSERT INTO tasks (id, client_id, case_id, title, due_date, created_at, updated_at) ";
  const std::string expense =
      "INSERT INTO expenses (id, case_id, client_id, amount_minor, expense_date, expense_type, created_at, "
      "updated_at) ";
  // The hearing cases show that date and time are checked for form and not against a calendar.
  // '9:30' is refused and '09:30' accepted, '2026/01/01' is refused, and '2026-13-45' is accepted
  // although there is no such month or day.
  const std::string hearing = "INSERT INTO hearings (id, case_id, hearing_date, hearing_time, created_at, updated_at) ";
  // Stops just before the two owners, so a case supplies client_id and case_id and then adds
  // attach_rest. No owner and two owners are both refused, and the client alone is accepted.
  const std::string attach =
      "INSERT INTO attachments (id, client_id, case_id, original_filename, stored_filename, relative_path, "
      "file_size_bytes, sha256, created_at, updated_at) VALUES (" + id('f') + ", ";
  // Supplies the remaining columns in the order named in attach. The checksum is 64 characters
  // long, as a SHA-256 in hexadecimal is, so that the owners are what differs between the
  // attachment cases.
  const std::string attach_rest = ", 'a.pdf', 'b.pdf', 'x/b.pdf', 1, '" + std::string(64, '0') + "', " + t + ", " + t +
                                  ")";
  // sql is a std::string because it is joined together at run time, while code points to a
  // literal. Some scripts hold two statements, where the first prepares a row and the second is
  // the write under test.
  struct Case {
    std::string sql;
    const char* code;
  } cases[] = {
      // Both links on a task or an expense, on insert and on update.
      {task + "VALUES (" + id('t') + ", " + id('1') + ", " + id('a') + ", 'x', '2025-01-01', " + t + ", " + t + ")",
       "LINK_CASE_OR_CLIENT"},
      {task + "VALUES (" + id('t') + ", NULL, " + id('a') + ", 'x', '2025-01-01', " + t + ", " + t + ");" +
           "UPDATE tasks SET client_id = " + id('1'),
       "LINK_CASE_OR_CLIENT"},
      {expense + "VALUES (" + id('e') + ", " + id('a') + ", " + id('1') + ", 5, '2025-01-01', 'OTHER', " + t + ", " + t +
           ")",
       "LINK_CASE_OR_CLIENT"},
      {expense + "VALUES (" + id('e') + ", NULL, " + id('1') + ", 5, '2025-01-01', 'OTHER', " + t + ", " + t + ");" +
           "UPDATE expenses SET case_id = " + id('a'),
       "LINK_CASE_OR_CLIENT"},
      // The retired pointer has no code of its own.
      {"UPDATE case_clients SET power_of_attorney_id = " + id('p'), "OPERATION_FAILED"},
      {"INSERT INTO case_clients (case_id, client_id, power_of_attorney_id, created_at, updated_at) VALUES (" +
           id('a') + ", " + id('2') + ", " + id('p') + ", " + t + ", " + t + ")",
       "OPERATION_FAILED"},
      // One active power of attorney per client, by linking and by restoring.
      {"INSERT INTO power_of_attorney_clients VALUES (" + id('q') + ", " + id('1') + ", " + t + ")",
       "CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY"},
      {"INSERT INTO power_of_attorney_clients VALUES (" + id('r') + ", " + id('1') + ", " + t + ")", ""},
      {"INSERT INTO power_of_attorney_clients VALUES (" + id('r') + ", " + id('1') + ", " + t + ");" +
           "UPDATE powers_of_attorney SET archived_at = NULL WHERE id = " + id('r'),
       "CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY"},
      {"INSERT INTO power_of_attorney_clients VALUES (" + id('q') + ", " + id('2') + ", " + t + ")", ""},
      {"INSERT INTO power_of_attorney_clients VALUES (" + id('p') + ", " + id('1') + ", " + t + ")",
       "OPERATION_FAILED"},  // the same pair again: the primary key, not the trigger
      // Numbers taken, archived records included.
      {"INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES (" + id('3') +
           ", 'C-1', 'x', " + t + ", " + t + ")",
       "CLIENT_NUMBER_TAKEN"},
      {"INSERT INTO cases (id, internal_number, created_at, updated_at) VALUES (" + id('b') + ", 'K-1', " + t + ", " +
           t + ")",
       "CASE_NUMBER_TAKEN"},
      {"INSERT INTO powers_of_attorney (id, internal_sequence, created_at, updated_at) VALUES (" + id('s') +
           ", 'P-3', " + t + ", " + t + ")",
       "POWER_OF_ATTORNEY_NUMBER_TAKEN"},
      // Constraints of single columns and tables.
      {"INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES (" + id('3') +
           ", '   ', 'x', " + t + ", " + t + ")",
       "OPERATION_FAILED"},
      {"INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES (" + id('3') +
           ", char(9), 'x', " + t + ", " + t + ")",
       ""},  // only the space counts as blank
      {"INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES ('short', 'C-9', 'x', " +
           t + ", " + t + ")",
       "OPERATION_FAILED"},
      {hearing + "VALUES (" + id('h') + ", " + id('a') + ", '2025-01-01', '9:30', " + t + ", " + t + ")",
       "OPERATION_FAILED"},
      {hearing + "VALUES (" + id('h') + ", " + id('a') + ", '2025-01-01', '09:30', " + t + ", " + t + ")", ""},
      {hearing + "VALUES (" + id('h') + ", " + id('a') + ", '2026-13-45', NULL, " + t + ", " + t + ")", ""},
      {hearing + "VALUES (" + id('h') + ", " + id('a') + ", '2026/01/01', NULL, " + t + ", " + t + ")",
       "OPERATION_FAILED"},
      {"INSERT INTO tasks (id, title, due_date, completed, created_at, updated_at) VALUES (" + id('t') +
           ", 'x', '2025-01-01', 1, " + t + ", " + t + ")",
       "OPERATION_FAILED"},  // completed without completed_at
      {"INSERT INTO cases (id, internal_number, official_year, created_at, updated_at) VALUES (" + id('b') +
           ", 'K-2', 89, " + t + ", " + t + ")",
       "OPERATION_FAILED"},
      {"INSERT INTO cases (id, internal_number, judicial_year, created_at, updated_at) VALUES (" + id('b') +
           ", 'K-2', 89, " + t + ", " + t + ")",
       ""},
      {"INSERT INTO cases (id, internal_number, official_year, created_at, updated_at) VALUES (" + id('b') +
           ", 'K-2', '2020', " + t + ", " + t + ")",
       ""},  // STRICT converts a text that is an exact integer
      {"INSERT INTO cases (id, internal_number, official_year, created_at, updated_at) VALUES (" + id('b') +
           ", 'K-2', 'twenty', " + t + ", " + t + ")",
       "OPERATION_FAILED"},
      {attach + "NULL, NULL" + attach_rest, "OPERATION_FAILED"},
      {attach + id('1') + ", " + id('a') + attach_rest, "OPERATION_FAILED"},
      {attach + id('1') + ", NULL" + attach_rest, ""},
      {"INSERT INTO payments (id, case_id, payer_client_id, amount_minor, payment_date, created_at, updated_at) "
       "VALUES (" + id('m') + ", " + id('a') + ", " + id('2') + ", 5, '2025-01-01', " + t + ", " + t + ")",
       "OPERATION_FAILED"},  // the payer is no client of the case
      {"INSERT INTO payments (id, case_id, payer_client_id, amount_minor, payment_date, created_at, updated_at) "
       "VALUES (" + id('m') + ", " + id('a') + ", " + id('1') + ", 0, '2025-01-01', " + t + ", " + t + ")",
       "OPERATION_FAILED"},
      {"INSERT INTO app_settings (id, created_at, updated_at) VALUES (2, " + t + ", " + t + ")", "OPERATION_FAILED"},
      {"UPDATE app_settings SET keep_running_in_tray = 2", "OPERATION_FAILED"},
      {"DELETE FROM clients WHERE id = " + id('1'), "OPERATION_FAILED"},  // linked to a case
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sql);
    // The savepoint gives every case the same seeded rows. The cases reuse ids and numbers, such
    // as id('t') and 'K-2', so a row left behind by one would make a later one fail on a key and
    // not on the rule it is about.
    ASSERT_EQ(exec_code(c, "SAVEPOINT s"), "");
    EXPECT_EQ(exec_code(c, k.sql), k.code);
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE is needed to close
    // it, or each case would nest inside the one before. This runs after accepted and refused
    // writes alike, and it is an ASSERT because the cases that follow mean nothing on a changed
    // database.
    ASSERT_EQ(exec_code(c, "ROLLBACK TO s; RELEASE s"), "");
  }
}

// Puts one row into each table that refers to the case, then deletes the case twice: once with a
// payment in place and once without. The rows that belong to the case must go with it, and those
// that can stand alone must stay and lose only their link.
TEST(Schema, DeletingACaseCascadesAndIsRefusedWhilePaymentsExist) {
  testing::TempDir dir;
  auto c = seeded(dir.path() / "v.sqlite");
  const std::string t = kT;
  // The task and the expense name only the case, since naming a client as well is refused. The
  // payment is accepted because seeded() has put client 1 in this case, which its two-column key
  // requires.
  ASSERT_EQ(
      exec_code(c,
                "INSERT INTO case_opponents (id, case_id, full_name, created_at, updated_at) VALUES (" + id('o') +
                    ", " + id('a') + ", 'O', " + t + ", " + t + ");"
                    "INSERT INTO hearings (id, case_id, hearing_date, created_at, updated_at) VALUES (" + id('h') +
                    ", " + id('a') + ", '2025-01-01', " + t + ", " + t + ");"
                    "INSERT INTO case_fee_agreements (id, case_id, amount_minor, created_at, updated_at) VALUES (" +
                    id('g') + ", " + id('a') + ", 100, " + t + ", " + t + ");"
                    "INSERT INTO tasks (id, case_id, title, due_date, created_at, updated_at) VALUES (" + id('t') +
                    ", " + id('a') + ", 'x', '2025-01-01', " + t + ", " + t + ");"
                    "INSERT INTO expenses (id, case_id, amount_minor, expense_date, expense_type, created_at, "
                    "updated_at) VALUES (" + id('e') + ", " + id('a') + ", 5, '2025-01-01', 'OTHER', " + t + ", " +
                    t + ");"
                    "INSERT INTO attachments (id, case_id, original_filename, stored_filename, relative_path, "
                    "file_size_bytes, sha256, created_at, updated_at) VALUES (" + id('f') + ", " + id('a') +
                    ", 'a', 'b', 'c', 1, '" + std::string(64, '0') + "', " + t + ", " + t + ");"
                    "INSERT INTO payments (id, case_id, payer_client_id, amount_minor, payment_date, created_at, "
                    "updated_at) VALUES (" + id('m') + ", " + id('a') + ", " + id('1') + ", 5, '2025-01-01', " + t +
                    ", " + t + ");"),
      "");
  // payments has no key to cases directly. Deleting the case cascades to its case_clients row, the
  // payment refers to that row with RESTRICT, and so the whole DELETE fails and the case stays.
  EXPECT_EQ(exec_code(c, "DELETE FROM cases"), "OPERATION_FAILED");
  // The payment has to go first, since it is what holds the case_clients row in place.
  ASSERT_EQ(exec_code(c, "DELETE FROM payments; DELETE FROM cases"), "");
  // Counts cannot be negative, so a sum of zero proves that each of these tables is empty.
  EXPECT_EQ(scalar(c,
                   "SELECT (SELECT count(*) FROM case_clients) + (SELECT count(*) FROM case_opponents) + "
                   "(SELECT count(*) FROM hearings) + (SELECT count(*) FROM case_fee_agreements) + "
                   "(SELECT count(*) FROM attachments)"),
            0);
  // The foreign key sets case_id to NULL and keeps the row. Exactly one row is expected, so a task
  // that was deleted with the case would fail here too.
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM tasks WHERE case_id IS NULL"), 1);
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM expenses WHERE case_id IS NULL"), 1);
  // Client 2 was never linked to a case or a power of attorney, so no RESTRICT key holds it.
  // Client 1 would still be refused here, because the link to P-1 does not depend on the case.
  EXPECT_EQ(exec_code(c, "DELETE FROM clients WHERE id = " + id('2')), "");
}

// Each of the first three clients isolates one step of the view's ordering, with data arranged so
// that skipping the step would pick the other record.
TEST(Schema, CurrentPowerOfAttorneyPrefersActiveThenNewestThenSmallerId) {
  testing::TempDir dir;
  auto c = make_vault(dir.path() / "v.sqlite", DataKey::random());
  const std::string t = kT;
  // created is a bare date and gets its quotes here, while t already has them. Every archived
  // record gets the same archived_at, so the time of archiving cannot influence which one is
  // chosen. The letter goes into both the id and the number, which keeps both distinct.
  auto poa = [&](char p, const char* created, bool archived) {
    return "INSERT INTO powers_of_attorney (id, internal_sequence, created_at, updated_at, archived_at) VALUES (" +
           id(p) + ", 'P-" + std::string(1, p) + "', '" + created + "', " + t + ", " + (archived ? t : "NULL") + ");";
  };
  auto client = [&](char k) {
    return "INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES (" + id(k) + ", 'C-" +
           std::string(1, k) + "', 'x', " + t + ", " + t + ");";
  };
  // The INSERT names no columns, so the values follow the table's order: the power of attorney,
  // then the client, then the time.
  auto link = [&](char p, char k) {
    return "INSERT INTO power_of_attorney_clients VALUES (" + id(p) + ", " + id(k) + ", " + t + ");";
  };
  // Each link comes after the two records it joins, as its foreign keys need. Client 1's second
  // record is inserted already archived, so linking it does not break the rule of one active power
  // of attorney. For client 3, 'f' is inserted before 'e', so the expected 'e' comes from
  // comparing ids and not from insertion order.
  ASSERT_EQ(exec_code(c, client('1') + client('2') + client('3') + client('4') +
                             // client 1: an active older one and an archived newer one
                             poa('a', "2025-01-01", false) + poa('b', "2025-06-01", true) + link('a', '1') +
                             link('b', '1') +
                             // client 2: only archived ones, the newest wins
                             poa('c', "2025-01-01", true) + poa('d', "2025-03-01", true) + link('c', '2') +
                             link('d', '2') +
                             // client 3: archived ones of the same time, the smaller id wins
                             poa('f', "2025-05-05", true) + poa('e', "2025-05-05", true) + link('f', '3') +
                             link('e', '3')),
            "");
  // The first character is enough to name a record, because id() repeats its character at the
  // front: client 1's id starts with "1" and its current record's with "a".
  std::map<std::string, std::string> current;
  auto st = c.prepare("SELECT client_id, power_of_attorney_id FROM client_current_poa");
  ASSERT_TRUE(st.ok());
  while (st->step().value()) current[st->column_text(0).substr(0, 1)] = st->column_text(1).substr(0, 1);
  // Client 1 gets the active "a" although "b" is newer, client 2 the newer "d", and client 3 the
  // smaller id "e". Comparing the whole map also fails on a row for a client with no power of
  // attorney.
  const std::map<std::string, std::string> expected = {{"1", "a"}, {"2", "d"}, {"3", "e"}};
  EXPECT_EQ(current, expected) << "client 4 has none and no row";
}

}  // namespace
}  // namespace tavrilo
