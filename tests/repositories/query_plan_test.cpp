// The reads that every case page, the agenda, the dashboard and each task view
// make must be served by an index: a full scan of hearings or tasks grows with
// the office's whole history on every screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "db/db_test_support.h"
#include "db/migrations.h"
#include "repositories/case_repository.h"
#include "repositories/client_repository.h"
#include "repositories/document_repository.h"
#include "repositories/hearing_repository.h"
#include "repositories/expense_repository.h"
#include "repositories/payment_repository.h"
#include "repositories/power_of_attorney_repository.h"
#include "repositories/task_repository.h"
#include "support/harness.h"
#include "support/records_fixture.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

std::vector<std::string> plan_of(db::Connection& conn, const std::string& sql) {
  std::vector<std::string> details;
  auto st = conn.prepare("EXPLAIN QUERY PLAN " + sql);
  EXPECT_TRUE(st.ok()) << sql << ": " << (st.ok() ? "" : st.error().display());
  if (!st.ok()) return details;
  for (;;) {
    auto row = st->step();
    EXPECT_TRUE(row.ok());
    if (!row.ok() || !*row) break;
    details.push_back(st->column_text(3));
  }
  return details;
}

std::string joined(const std::vector<std::string>& plan) {
  std::string text;
  for (const auto& line : plan) text += line + "\n";
  return text;
}

// No step scans the table; the wanted index serves at least one step. With
// `in_order` that index also gives the list's order, so nothing is sorted.
void expect_served(db::Connection& conn, const std::string& what, const std::string& sql, const std::string& table,
                   const std::string& index, bool in_order = false) {
  const auto plan = plan_of(conn, sql);
  bool uses_index = false;
  for (const auto& step : plan) {
    EXPECT_NE(step.rfind("SCAN " + table, 0), 0u) << what << " scans " << table << ":\n" << joined(plan);
    if (in_order) {
      EXPECT_EQ(step.find("TEMP B-TREE"), std::string::npos) << what << " sorts:\n" << joined(plan);
    }
    if (step.find(index) != std::string::npos) uses_index = true;
  }
  EXPECT_TRUE(uses_index) << what << " does not use " << index << ":\n" << joined(plan);
}

// A list statement and what serves it. `whole` names the table (or its alias)
// that the list reads in full, because it asks for all of its rows; every other
// read is a search. With `in_order` the index also gives the list's order, so
// nothing is sorted after the read.
struct ListRead {
  std::string what;
  std::string sql;
  std::string index;
  std::string whole = {};
  bool in_order = false;
};

void expect_list_served(db::Connection& conn, const ListRead& r) {
  const auto plan = plan_of(conn, r.sql);
  bool uses_index = false;
  for (const auto& step : plan) {
    if (step.rfind("SCAN ", 0) == 0) {
      const bool whole = !r.whole.empty() && (step == "SCAN " + r.whole || step.rfind("SCAN " + r.whole + " ", 0) == 0);
      EXPECT_TRUE(whole) << r.what << ": " << step << "\n" << joined(plan);
    }
    if (r.in_order) {
      EXPECT_EQ(step.find("TEMP B-TREE"), std::string::npos) << r.what << " sorts:\n" << joined(plan);
    }
    if (step.find(r.index) != std::string::npos) uses_index = true;
  }
  EXPECT_TRUE(uses_index) << r.what << " does not use " << r.index << ":\n" << joined(plan);
}

// The database as a session uses it: the migrations' schema and the indexes
// every unlock adds.
class QueryPlan : public ::testing::Test {
 protected:
  QueryPlan() { EXPECT_TRUE(db::ensure_list_indexes(conn_).ok()); }
  testing::TempDir dir_;
  db::Connection conn_ = testing::make_vault(dir_.path() / "plan.sqlite", DataKey::random());
};

TEST_F(QueryPlan, HearingReadsOfTheCasePageTheAgendaAndTheDashboard) {
  const std::string day = "2026-03-10";
  struct Read {
    const char* what;
    HearingListInput filters;
    const char* index;
    bool in_order = false;
  };
  // The office's periods come in the list's order, dates then times, from the
  // index; a case's few hearings are sorted after their read.
  const std::vector<Read> reads = {
      {"case page", {"case-id", std::nullopt, std::nullopt, std::nullopt}, "idx_hearings_case_date"},
      {"case page, scheduled only", {"case-id", std::nullopt, std::nullopt, "SCHEDULED"}, "idx_hearings_case_date"},
      {"one month", {std::nullopt, "2026-03-01", "2026-03-31", std::nullopt}, "idx_hearings_date_time", true},
      {"one case in one month", {"case-id", "2026-03-01", "2026-03-31", std::nullopt}, "idx_hearings_"},
      {"dashboard: the day", {std::nullopt, day, day, std::nullopt}, "idx_hearings_date_time", true},
      {"dashboard: upcoming", {std::nullopt, day, std::nullopt, "SCHEDULED"}, "idx_hearings_date_time", true},
  };
  for (const auto& r : reads)
    expect_served(conn_, r.what, select_hearings_sql(r.filters), "hearings", r.index, r.in_order);
  // The agenda's list view counts its earlier days from their dates alone.
  expect_served(conn_, "the earlier days", select_hearing_dates_sql({std::nullopt, std::nullopt, day, std::nullopt}),
                "hearings", "idx_hearings_date", true);
}

TEST_F(QueryPlan, EveryTaskViewWithItsFilters) {
  // With a case or a client the planner takes whichever task index narrows most
  // (the case's, or the due date's for a single day); none may scan.
  const std::vector<std::string> views = {"ALL", "TODAY", "OVERDUE", "UPCOMING", "COMPLETED"};
  for (const auto& view : views) {
    auto by_case = select_tasks_sql(view, true, false);
    ASSERT_TRUE(by_case.ok());
    expect_served(conn_, view + " of a case", *by_case, "tasks", "idx_tasks_");
    auto by_client = select_tasks_sql(view, false, true);
    ASSERT_TRUE(by_client.ok());
    expect_served(conn_, view + " of a client", *by_client, "tasks", "idx_tasks_");
    auto both = select_tasks_sql(view, true, true);
    ASSERT_TRUE(both.ok());
    expect_served(conn_, view + " of a case and a client", *both, "tasks", "idx_tasks_");
  }
  // The date views of the whole office, the dashboard's two among them: the
  // index of the open tasks, already in the list's order.
  for (const char* view : {"TODAY", "OVERDUE", "UPCOMING"}) {
    auto office = select_tasks_sql(std::string(view), false, false);
    ASSERT_TRUE(office.ok());
    expect_served(conn_, std::string(view) + " of the office", *office, "tasks", "idx_tasks_open_due_title", true);
  }
  // ALL of the whole office wants every row: it walks the index of every task
  // in the list's order; COMPLETED has an index of its own rows, in that order too.
  auto all = select_tasks_sql(std::string("ALL"), false, false);
  ASSERT_TRUE(all.ok());
  expect_list_served(conn_, {"ALL of the office", *all, "idx_tasks_due_title", "tasks USING INDEX", true});
  auto completed = select_tasks_sql(std::string("COMPLETED"), false, false);
  ASSERT_TRUE(completed.ok());
  expect_list_served(conn_, {"COMPLETED of the office", *completed, "idx_tasks_completed_due_title",
                             "tasks USING INDEX idx_tasks_completed_due_title", true});
}

// Every other list of the office: what it reads in full is the listed table
// alone (a list of every case, client or power of attorney, sorted in memory
// afterwards); what it looks up per row (a case's clients and next hearing, a
// power of attorney's clients, the names a query is matched against) is
// searched by an index.
TEST_F(QueryPlan, EveryOtherListStatement) {
  const std::optional<std::string> id = "id", none, text = "12";
  auto cases = [](std::optional<std::string> q, std::optional<std::string> status,
                  std::optional<std::string> client, bool archived) {
    SqlParameters params;
    return list_cases_sql(CaseListFilter{q, status, client, archived}, params);
  };
  auto clients = [](std::optional<std::string> query, bool archived) {
    SqlParameters params;
    return select_clients_sql(query, archived, params);
  };
  auto poas = [](std::optional<std::string> q, bool archived, std::optional<std::string> client) {
    SqlParameters params;
    return select_powers_of_attorney_sql(PowerOfAttorneyListFilter{q, archived, client}, params);
  };
  const std::vector<ListRead> reads = {
      {"active cases", cases(none, none, none, false), "idx_cases_active_list",
       "c USING COVERING INDEX idx_cases_active_list"},
      {"every case", cases(none, none, none, true), "", "c"},
      {"cases of a status", cases(none, "ACTIVE", none, false), "idx_cases_status"},
      {"active cases found by a query", cases(text, none, none, false), "idx_case_opponents_case",
       "c USING COVERING INDEX idx_cases_active_list"},
      {"cases found by a query", cases(text, none, none, true), "idx_case_opponents_case", "c"},
      {"cases of a client", cases(none, none, id, true), "idx_case_clients_client"},
      {"the client list", clients(std::nullopt, false), "idx_clients_active_list",
       "clients USING COVERING INDEX idx_clients_active_list"},
      {"clients found by a query", clients(std::string("0123"), true), "", "clients"},
      // The lists of most of the office read their records' clients beside
      // them: every link, in order of its record, from its key, and every name.
      {"powers of attorney", poas(none, false, none), "idx_powers_of_attorney_active_sequence",
       "p USING INDEX idx_powers_of_attorney_active_sequence", true},
      {"every power of attorney", poas(none, true, none), "", "p", true},
      {"the links of every power of attorney", std::string(power_of_attorney_links_sql()),
       "sqlite_autoindex_power_of_attorney_clients_1", "power_of_attorney_clients USING COVERING INDEX", true},
      {"the links of every case", std::string(case_list_links_sql()), "sqlite_autoindex_case_clients_1",
       "case_clients USING COVERING INDEX", true},
      {"the next hearing of every case", std::string(case_list_next_hearings_sql()),
       "idx_hearings_scheduled_case_date", "hearings USING COVERING INDEX idx_hearings_scheduled_case_date", true},
      {"every client's name", std::string(client_names_sql()), "idx_clients_names",
       "clients USING COVERING INDEX idx_clients_names"},
      {"powers of attorney found by a query", poas(text, true, none), "sqlite_autoindex_power_of_attorney_clients_1",
       "p"},
      {"powers of attorney of a client", poas(none, true, id), "idx_power_of_attorney_clients_client"},
      {"every hearing", select_hearings_sql({}), "idx_hearings_date_time", "hearings USING INDEX", true},
      {"every payment", list_payments_sql({}), "", "payments"},
      {"every expense", list_expenses_sql({}), "", "expenses"},
      {"every document", attachment_list_sql({}), "", "attachments"},
      {"documents of a case", attachment_list_sql({id, none, none, none}), "idx_attachments_case"},
      {"documents of a client", attachment_list_sql({none, id, none, none}), "idx_attachments_client"},
      {"documents of a power of attorney", attachment_list_sql({none, none, id, none}), "idx_attachments_poa"},
      {"documents of an expense", attachment_list_sql({none, none, none, id}), "idx_attachments_expense"},
  };
  for (const auto& r : reads) expect_list_served(conn_, r);
  // The next hearing of every listed case is the first entry of the case in
  // the index of scheduled hearings, without a read of any hearing's row:
  // looked up per case in a narrowed list, read for every case beside a list
  // of most of the office.
  for (bool archived : {false, true})
    for (const std::string& sql : {cases(text, none, none, archived), cases(none, none, id, archived),
                                   std::string(case_list_next_hearings_sql())}) {
      const std::string plan = joined(plan_of(conn_, sql));
      EXPECT_NE(plan.find("COVERING INDEX idx_hearings_scheduled_case_date"), std::string::npos) << plan;
    }
}

// Every case page reads each client's current power of attorney, and every
// power-of-attorney page its cases: a lookup per client over the link index,
// never a ranking of every link of the office.
TEST_F(QueryPlan, TheCurrentPowerOfAttorneyOfACaseClient) {
  const std::vector<std::pair<const char*, std::string>> reads = {
      {"case page clients", case_clients_sql()},
      {"power of attorney cases", power_of_attorney_case_ids_sql()},
  };
  for (const auto& [what, sql] : reads) {
    const auto plan = plan_of(conn_, sql);
    bool by_client = false;
    for (const auto& step : plan) {
      EXPECT_NE(step.rfind("SCAN ", 0), 0u) << what << " scans:\n" << joined(plan);
      if (step.find("idx_power_of_attorney_clients_client") != std::string::npos) by_client = true;
    }
    EXPECT_TRUE(by_client) << what << " does not read the links by client:\n" << joined(plan);
  }
}

TEST_F(QueryPlan, TheFinanceListsAndSums) {
  struct Read {
    std::string what;
    std::string sql;
    const char* table;
    const char* index;
  };
  const std::optional<std::string> id = "id", day = "2026-03-10";
  const std::vector<Read> reads = {
      {"payments of a case", list_payments_sql({std::nullopt, id, std::nullopt, std::nullopt}), "payments",
       "idx_payments_case_date"},
      {"payments of a case in a month", list_payments_sql({std::nullopt, id, day, day}), "payments",
       "idx_payments_case_date"},
      {"payments of a payer", list_payments_sql({id, std::nullopt, std::nullopt, std::nullopt}), "payments",
       "idx_payments_payer_date"},
      {"expenses of a case", list_expenses_sql({std::nullopt, id, std::nullopt, std::nullopt}), "expenses",
       "idx_expenses_case_date"},
      {"expenses of a client", list_expenses_sql({id, std::nullopt, std::nullopt, std::nullopt}), "expenses",
       "idx_expenses_client_date"},
      {"received on a case", std::string(kSumPaymentsOfCaseSql), "payments", "idx_payments_case_date"},
      {"paid by a client", std::string(kSumPaymentsByPayerSql), "payments", "idx_payments_payer_date"},
      {"spent on a case", std::string(kSumExpensesOfCaseSql), "expenses", "idx_expenses_case_date"},
  };
  for (const auto& r : reads) expect_served(conn_, r.what, r.sql, r.table, r.index);

  // The client's expenses, "client_id = ? OR case_id IN (its cases)": each side of
  // the OR by its own index, and the client's cases by theirs.
  for (const auto& sql : {std::string(kSumExpensesForClientSql),
                          list_expenses_sql({id, std::nullopt, std::nullopt, std::nullopt})}) {
    expect_served(conn_, "client expenses", sql, "expenses", "idx_expenses_client_date");
    expect_served(conn_, "client expenses", sql, "expenses", "idx_expenses_case_date");
    expect_served(conn_, "client expenses", sql, "case_clients", "idx_case_clients_client");
  }
}

}  // namespace
}  // namespace tavrilo

namespace tavrilo {
namespace {

using testing::ojson;

// The names the list indexes are created under.
std::vector<std::string> list_index_names() {
  std::vector<std::string> names;
  for (std::string_view sql : db::list_indexes()) {
    const std::string_view marker = "IF NOT EXISTS ";
    auto from = sql.find(marker) + marker.size();
    names.emplace_back(sql.substr(from, sql.find(' ', from) - from));
  }
  return names;
}

std::string numbered_id(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return text;
}

// An office whose lists hold ties (names, numbers, dates and titles that
// compare equal), times of one second written with fractions of different
// lengths, archived rows and every hearing status.
std::string seeded_office_sql() {
  auto q = [](const std::string& text) { return "'" + text + "'"; };
  auto id = [&](int n) { return q(numbered_id(n)); };
  const std::string t = q("2026-01-01T10:00:00Z");
  std::string sql;
  const std::vector<std::pair<std::string, std::string>> clients = {
      {"C-1", "Client 2"}, {"C-2", "client 2"}, {"C-3", "Client 10"}, {"C-4", "Client 1"}};
  for (std::size_t i = 0; i < clients.size(); ++i)
    sql += "INSERT INTO clients (id, internal_number, full_name, primary_phone, archived_at, created_at, updated_at) "
           "VALUES (" + id(1 + int(i)) + ", " + q(clients[i].first) + ", " + q(clients[i].second) + ", '0123 456', " +
           (i == 3 ? t : "NULL") + ", " + t + ", " + t + ");";
  // Cases 11 to 14: K-2 and k-2 tie in natural order; K-10 is archived; K-1 has no client.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"K-2", "ACTIVE"}, {"k-2", "ACTIVE"}, {"K-10", "CLOSED"}, {"K-1", "SUSPENDED"}};
  for (std::size_t i = 0; i < cases.size(); ++i)
    sql += "INSERT INTO cases (id, internal_number, status, archived_at, created_at, updated_at) VALUES (" +
           id(11 + int(i)) + ", " + q(cases[i].first) + ", " + q(cases[i].second) + ", " + (i == 2 ? t : "NULL") +
           ", " + t + ", " + t + ");";
  for (const auto& [c, k] : std::vector<std::pair<int, int>>{{2, 11}, {1, 11}, {3, 12}, {1, 13}})
    sql += "INSERT INTO case_clients (case_id, client_id, created_at, updated_at) VALUES (" + id(k) + ", " + id(c) +
           ", " + t + ", " + t + ");";
  sql += "INSERT INTO case_opponents (id, case_id, full_name, created_at, updated_at) VALUES (" + id(15) + ", " +
         id(12) + ", 'Opponent 12', " + t + ", " + t + ");";
  // Hearings 21 to 27: (case, date, time, status).
  const std::vector<std::tuple<int, std::string, std::string, std::string>> hearings = {
      {11, "2026-03-01", "NULL", "SCHEDULED"}, {11, "2026-02-01", "'09:00'", "COMPLETED"},
      {11, "2026-04-01", "NULL", "SCHEDULED"}, {12, "2026-03-01", "'10:00'", "SCHEDULED"},
      {12, "2026-03-01", "NULL", "CANCELLED"}, {12, "2026-03-01", "'10:00'", "COMPLETED"},
      {13, "2026-01-15", "NULL", "SCHEDULED"}};
  for (std::size_t i = 0; i < hearings.size(); ++i) {
    const auto& [k, date, time, status] = hearings[i];
    sql += "INSERT INTO hearings (id, case_id, hearing_date, hearing_time, status, created_at, updated_at) VALUES (" +
           id(21 + int(i)) + ", " + id(k) + ", " + q(date) + ", " + time + ", " + q(status) + ", " + t + ", " + t +
           ");";
  }
  // Tasks 31 to 37: (case or 0, client or 0, due, title, completed).
  const std::vector<std::tuple<int, int, std::string, std::string, bool>> tasks = {
      {11, 0, "2026-03-01", "Call", false}, {0, 3, "2026-03-01", "Call", false},
      {11, 0, "2026-02-01", "Call", true},  {0, 0, "2026-02-01", "Call", true},
      {12, 0, "2026-02-01", "call", true},  {0, 0, "2026-04-01", "File", false},
      {0, 1, "2026-01-01", "Ask", false}};
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const auto& [k, c, due, title, done] = tasks[i];
    sql += "INSERT INTO tasks (id, case_id, client_id, title, due_date, completed, completed_at, created_at, "
           "updated_at) VALUES (" + id(31 + int(i)) + ", " + (k ? id(k) : "NULL") + ", " + (c ? id(c) : "NULL") +
           ", " + q(title) + ", " + q(due) + ", " + (done ? "1, " + t : "0, NULL") + ", " + t + ", " + t + ");";
  }
  // Money and documents of one day, stamped within one second.
  const std::vector<std::string> stamps = {"2026-01-01T10:00:00.5Z", "2026-01-01T10:00:00.12Z",
                                           "2026-01-01T10:00:00Z", "2026-01-01T10:00:00.5Z"};
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    sql += "INSERT INTO payments (id, case_id, payer_client_id, amount_minor, payment_date, created_at, updated_at) "
           "VALUES (" + id(41 + int(i)) + ", " + id(11) + ", " + id(i % 2 ? 1 : 2) + ", " + n + "00, '2026-01-01', " +
           q(stamps[i]) + ", " + q(stamps[i]) + ");";
    sql += "INSERT INTO expenses (id, case_id, client_id, amount_minor, expense_date, expense_type, created_at, "
           "updated_at) VALUES (" + id(51 + int(i)) + ", " + (i % 2 ? "NULL, " + id(3) : id(11) + ", NULL") + ", " +
           n + "0, '2026-01-01', 'OTHER', " + q(stamps[i]) + ", " + q(stamps[i]) + ");";
    sql += "INSERT INTO attachments (id, case_id, original_filename, stored_filename, relative_path, "
           "file_size_bytes, sha256, created_at, updated_at) VALUES (" + id(61 + int(i)) + ", " + id(11) +
           ", 'scan" + n + ".pdf', 'f" + n + ".pdf', 'f" + n + ".pdf', 10, '" + std::string(64, 'a') + "', " +
           q(stamps[i]) + ", " + q(stamps[i]) + ");";
  }
  // Client 1's powers of attorney: an active one and a newer archived one.
  sql += "INSERT INTO powers_of_attorney (id, internal_sequence, archived_at, created_at, updated_at) VALUES (" +
         id(71) + ", 'P-2', NULL, " + t + ", " + t + "), (" + id(72) + ", 'p-2', " + t +
         ", '2026-01-01T10:00:00.5Z', " + t + ");";
  sql += "INSERT INTO power_of_attorney_clients (power_of_attorney_id, client_id, created_at) VALUES (" + id(71) +
         ", " + id(1) + ", " + t + "), (" + id(72) + ", " + id(1) + ", " + t + "), (" + id(71) + ", " + id(2) + ", " +
         t + ");";
  return sql;
}

// Every list (and the case page) on the seeded office, as the page receives them.
std::vector<std::string> answers_of_every_list(testing::Harness& h) {
  const std::string day = "2026-03-01";
  const std::vector<std::pair<std::string, ojson>> calls = {
      {"case_list", {{"input", ojson::object()}}},
      {"case_list", {{"input", {{"includeArchived", true}}}}},
      {"case_list", {{"input", {{"clientId", numbered_id(1)}, {"includeArchived", true}}}}},
      {"case_list", {{"input", {{"status", "ACTIVE"}}}}},
      {"case_list", {{"input", {{"query", "opponent"}}}}},
      {"case_get", {{"id", numbered_id(11)}}},
      {"client_list", {{"input", ojson::object()}}},
      {"client_list", {{"input", {{"includeArchived", true}}}}},
      {"client_list", {{"input", {{"query", "0123"}}}}},
      {"power_of_attorney_list", {{"input", {{"includeArchived", true}}}}},
      {"hearing_list", {{"input", ojson::object()}}},
      {"hearing_list", {{"input", {{"caseId", numbered_id(12)}}}}},
      {"hearing_list", {{"input", {{"status", "SCHEDULED"}}}}},
      {"task_list", {{"input", {{"view", "ALL"}, {"referenceDate", day}}}}},
      {"task_list", {{"input", {{"view", "COMPLETED"}, {"referenceDate", day}}}}},
      {"task_list", {{"input", {{"view", "TODAY"}, {"referenceDate", day}}}}},
      {"task_list", {{"input", {{"view", "OVERDUE"}, {"referenceDate", day}}}}},
      {"task_list", {{"input", {{"view", "UPCOMING"}, {"referenceDate", day}}}}},
      {"task_list", {{"input", {{"view", "ALL"}, {"referenceDate", "9999-12-31"}, {"caseId", numbered_id(11)}}}}},
      {"task_list", {{"input", {{"view", "COMPLETED"}, {"referenceDate", day}, {"clientId", numbered_id(1)}}}}},
      {"payment_list", {{"input", ojson::object()}}},
      {"payment_list", {{"input", {{"caseId", numbered_id(11)}}}}},
      {"expense_list", {{"input", ojson::object()}}},
      {"expense_list", {{"input", {{"clientId", numbered_id(3)}}}}},
      {"attachment_list", {{"input", ojson::object()}}},
      {"attachment_list", {{"input", {{"caseId", numbered_id(11)}}}}},
  };
  std::vector<std::string> answers;
  for (const auto& [cmd, args] : calls) {
    const Reply r = h.call(cmd, args);
    EXPECT_TRUE(r.ok) << cmd << " " << args.dump() << ": " << r.value.dump();
    answers.push_back(cmd + " " + args.dump() + " -> " + r.value.dump());
  }
  return answers;
}

// A vault written before the list indexes existed gains them at its next
// unlock and stays at the migrations' version; every list answers as it did
// without them, to the byte and in the same order.
TEST(ListIndexes, AnOlderVaultGainsThemAtUnlockAndAnswersAsBefore) {
  testing::Harness h;
  testing::init_vault(h);
  const std::filesystem::path database = h.data_dir() / "tavrilo.sqlite";
  std::string drop;
  for (const auto& name : list_index_names()) drop += "DROP INDEX " + name + ";";
  testing::run_sql(h, seeded_office_sql() + drop);
  auto count_of_list_indexes = [&] {
    auto conn = db::open_vault_database(database, testing::data_key_of(h.data_dir()));
    EXPECT_TRUE(conn.ok());
    std::int64_t present = 0;
    for (const auto& name : list_index_names())
      present += testing::scalar(*conn, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '" +
                                            name + "'");
    EXPECT_EQ(db::read_schema_version(*conn), db::kCurrentSchemaVersion);
    EXPECT_EQ(testing::scalar(*conn, "SELECT count(*) FROM schema_migrations"), db::kCurrentSchemaVersion);
    return present;
  };
  ASSERT_EQ(count_of_list_indexes(), 0);
  const std::vector<std::string> before = answers_of_every_list(h);

  ASSERT_TRUE(h.call("app_lock").ok);
  ASSERT_EQ(testing::unlock_code(h), "");
  EXPECT_EQ(count_of_list_indexes(), static_cast<std::int64_t>(list_index_names().size()));
  const std::vector<std::string> after = answers_of_every_list(h);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]);
}

// The lists of most of the office read their records' clients beside them;
// narrowed by a query, they aggregate them per record. A query that every
// record matches gives the same answer both ways, to the byte: the same records
// in the same order (those whose numbers fold alike as the statement reads
// them), the same names in the same order, a name with quotes and a backslash
// escaped alike.
TEST(ListReads, ClientsReadBesideAListAnswerAsTheAggregatePerRecord) {
  testing::Harness h;
  testing::init_vault(h);
  auto q = [](const std::string& text) { return "'" + text + "'"; };
  auto id = [&](int n) { return q(numbered_id(n)); };
  const std::string t = q("2026-01-01T10:00:00Z");
  // Cases and powers of attorney whose numbers fold alike, stored in another
  // order than their ids; a client whose name needs escapes on two of them.
  std::string sql = seeded_office_sql();
  sql += "INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES (" + id(5) +
         ", 'C-5', 'Client \"5\" \\ x', " + t + ", " + t + ");";
  sql += "INSERT INTO cases (id, internal_number, status, created_at, updated_at) VALUES (" + id(82) +
         ", 'K-5', 'ACTIVE', " + t + ", " + t + "), (" + id(81) + ", 'k-5', 'ACTIVE', " + t + ", " + t + ");";
  for (const auto& [c, k] : std::vector<std::pair<int, int>>{{5, 82}, {3, 82}, {1, 81}})
    sql += "INSERT INTO case_clients (case_id, client_id, created_at, updated_at) VALUES (" + id(k) + ", " + id(c) +
           ", " + t + ", " + t + ");";
  sql += "INSERT INTO powers_of_attorney (id, internal_sequence, created_at, updated_at) VALUES (" + id(74) +
         ", 'p-3', " + t + ", " + t + "), (" + id(73) + ", 'P-3', " + t + ", " + t + ");";
  sql += "INSERT INTO power_of_attorney_clients (power_of_attorney_id, client_id, created_at) VALUES (" + id(73) +
         ", " + id(5) + ", " + t + "), (" + id(73) + ", " + id(3) + ", " + t + ");";
  testing::run_sql(h, sql);

  auto answer = [&](const std::string& cmd, const ojson& input) {
    const Reply r = h.call(cmd, {{"input", input}});
    EXPECT_TRUE(r.ok) << cmd << " " << input.dump() << ": " << r.value.dump();
    return r.value.dump();
  };
  for (bool archived : {false, true}) {
    const std::string every_case = answer("case_list", {{"includeArchived", archived}});
    EXPECT_EQ(answer("case_list", {{"includeArchived", archived}, {"query", "k"}}), every_case);
    const std::string every_poa = answer("power_of_attorney_list", {{"includeArchived", archived}});
    EXPECT_EQ(answer("power_of_attorney_list", {{"includeArchived", archived}, {"query", "p"}}), every_poa);
  }
  // What both ways give: the numbers that fold alike in the order the cases are
  // stored, and in order of id for the powers of attorney; a case's names by
  // its clients' ids, a power of attorney's by name.
  const ojson cases = ojson::parse(answer("case_list", {{"includeArchived", true}}));
  std::vector<std::string> numbers;
  for (const auto& c : cases) numbers.push_back(c.at("internalNumber").get<std::string>());
  EXPECT_EQ(numbers, (std::vector<std::string>{"K-1", "K-2", "k-2", "K-5", "k-5", "K-10"}));
  EXPECT_EQ(cases[3].at("clientNames"), ojson::parse(R"(["Client 10", "Client \"5\" \\ x"])"));
  const ojson poas = ojson::parse(answer("power_of_attorney_list", {{"includeArchived", true}}));
  std::vector<std::string> sequences;
  for (const auto& p : poas) sequences.push_back(p.at("internalSequence").get<std::string>());
  EXPECT_EQ(sequences, (std::vector<std::string>{"P-2", "P-3", "p-3", "p-2"}));
  EXPECT_EQ(poas[1].at("clientNames"), ojson::parse(R"(["Client \"5\" \\ x", "Client 10"])"));
  EXPECT_EQ(poas[1].at("clientIds"), ojson::parse("[\"" + numbered_id(5) + "\", \"" + numbered_id(3) + "\"]"));
}

// Stored times drop a fraction's trailing zeros, so "10:00:00Z" sorts after
// "10:00:00.5Z" as text. The lists that put the newest first compare them as
// times, and the later insert first where two are equal.
TEST(ListOrders, TimesWithinOneSecondCompareAsTimes) {
  testing::Harness h;
  testing::init_vault(h);
  testing::run_sql(h, seeded_office_sql());
  auto ids_of = [&](const std::string& cmd) {
    const Reply r = h.call(cmd, {{"input", {{"caseId", numbered_id(11)}}}});
    EXPECT_TRUE(r.ok) << r.value.dump();
    std::vector<std::string> ids;
    for (const auto& item : r.value) ids.push_back(item.at("id").get<std::string>());
    return ids;
  };
  // Stamped .5, .12, (none), .5 in insert order.
  auto newest_first = [](int first) {
    return std::vector<std::string>{numbered_id(first + 3), numbered_id(first), numbered_id(first + 1),
                                    numbered_id(first + 2)};
  };
  EXPECT_EQ(ids_of("payment_list"), newest_first(41));
  EXPECT_EQ(ids_of("attachment_list"), newest_first(61));
  // The case's expenses are the first (.5) and the third (no fraction).
  EXPECT_EQ(ids_of("expense_list"), (std::vector<std::string>{numbered_id(51), numbered_id(53)}));
}

}  // namespace
}  // namespace tavrilo
