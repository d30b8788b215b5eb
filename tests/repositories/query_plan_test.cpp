// The reads that every case page, the agenda, the dashboard and each task view
// make must be served by an index: a full scan of hearings or tasks grows with
// the office's whole history on every screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db_test_support.h"
#include "repositories/case_repository.h"
#include "repositories/hearing_repository.h"
#include "repositories/expense_repository.h"
#include "repositories/payment_repository.h"
#include "repositories/power_of_attorney_repository.h"
#include "repositories/task_repository.h"
#include "support/harness.h"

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

// No step scans the table; the wanted index serves at least one step.
void expect_served(db::Connection& conn, const std::string& what, const std::string& sql, const std::string& table,
                   const std::string& index) {
  const auto plan = plan_of(conn, sql);
  bool uses_index = false;
  for (const auto& step : plan) {
    EXPECT_NE(step.rfind("SCAN " + table, 0), 0u) << what << " scans " << table << ":\n" << joined(plan);
    if (step.find(index) != std::string::npos) uses_index = true;
  }
  EXPECT_TRUE(uses_index) << what << " does not use " << index << ":\n" << joined(plan);
}

class QueryPlan : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  db::Connection conn_ = testing::make_vault(dir_.path() / "plan.sqlite", DataKey::random());
};

TEST_F(QueryPlan, HearingReadsOfTheCasePageTheAgendaAndTheDashboard) {
  const std::string day = "2026-03-10";
  struct Read {
    const char* what;
    HearingListInput filters;
    const char* index;
  };
  const std::vector<Read> reads = {
      {"case page", {"case-id", std::nullopt, std::nullopt, std::nullopt}, "idx_hearings_case_date"},
      {"case page, scheduled only", {"case-id", std::nullopt, std::nullopt, "SCHEDULED"}, "idx_hearings_case_date"},
      {"one month", {std::nullopt, "2026-03-01", "2026-03-31", std::nullopt}, "idx_hearings_date_status"},
      {"one case in one month", {"case-id", "2026-03-01", "2026-03-31", std::nullopt}, "idx_hearings_"},
      {"dashboard: the day", {std::nullopt, day, day, std::nullopt}, "idx_hearings_date_status"},
      {"dashboard: upcoming", {std::nullopt, day, std::nullopt, "SCHEDULED"}, "idx_hearings_date_status"},
  };
  for (const auto& r : reads) expect_served(conn_, r.what, select_hearings_sql(r.filters), "hearings", r.index);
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
  // The date views of the whole office, the dashboard's two among them.
  for (const char* view : {"TODAY", "OVERDUE", "UPCOMING"}) {
    auto office = select_tasks_sql(std::string(view), false, false);
    ASSERT_TRUE(office.ok());
    expect_served(conn_, std::string(view) + " of the office", *office, "tasks", "idx_tasks_due_completed");
  }
  // ALL and COMPLETED of the whole office read the table by nature: every row,
  // or every row's completion flag, which no index of the schema leads with.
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
