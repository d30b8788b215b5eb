// qx-bench-finances: the finance reads through the dispatcher, each beside the
// bare SQLCipher statements it needs on a connection opened once and kept (as
// the session keeps its own), on a generated office with 20,000 payments and
// 10,000 expenses over its 5,000 cases (--stress: ten times each).
//
//   build/bin/qx-bench-finances [--stress] [runs]
//
// Each line gives the medians and the ratio command / bare.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/database.h"
#include "dispatch_harness.h"
#include "records_generator.h"
#include "repositories/expense_repository.h"
#include "repositories/payment_repository.h"

using namespace tavrilo;
using namespace tavrilo::bench;

namespace {

// The one bare statement spelled out here; the others come from the repositories. It must keep
// matching the fee agreement read behind finance_case_summary, or the two sides no longer do the
// same work.
constexpr const char* kFee =
    "SELECT id, case_id, amount_minor, agreement_date, notes, created_at, updated_at FROM case_fee_agreements "
    "WHERE case_id = ?1";

}  // namespace

int main(int argc, char** argv) {
  const bool stress = take_flag(argc, argv, "--stress");
  const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  const MoneyScale scale = stress ? MoneyScale::stress() : MoneyScale::office();
  BenchBackEnd back;
  const DataKey key = back.key();
  // Declared outside the block because their ids and counts are used after the filling connection
  // is gone.
  GeneratedRecords records;
  GeneratedMoney money;
  {
    auto conn = db::open_vault_database(back.database(), key);
    if (!conn.ok()) die("open");
    // The same flag picks the records scale and the money scale, so the two grow together. The
    // records come first, since generate_money spreads its rows over them.
    records = generate_records(*conn, stress ? RecordsScale::stress() : RecordsScale::office());
    money = generate_money(*conn, records, scale);
  }
  // Reopened after the filling connection has left its scope, so the timed commands start on the
  // finished data.
  back.reopen();
  // Payments and expenses are printed as the scale asks for them, fee agreements as the generator
  // counted them.
  std::printf("%s: %zu cases, %d fee agreements, %d payments, %d expenses\n", stress ? "stress" : "office",
              records.case_ids.size(), money.fee_agreements, scale.payments, scale.expenses);
  std::printf("runs: %d, medians\n  %-44s %12s %12s %8s\n", runs, "command", "dispatcher", "bare", "ratio");

  const auto path = back.database();
  // These pointers look into money's strings, which must stay alive and unchanged until the last
  // comparison has run.
  const char* kase = money.busy_case_id.c_str();
  const char* client = money.busy_client_id.c_str();
  // The filter given here decides which conditions the statement contains; the value itself is
  // bound again when the statement runs. The case sits in the second slot, the client in the
  // first.
  const std::string payments_of_case = list_payments_sql({std::nullopt, money.busy_case_id, std::nullopt, std::nullopt});
  const std::string payments_all = list_payments_sql({});
  const std::string expenses_of_client = list_expenses_sql({money.busy_client_id, std::nullopt, std::nullopt, std::nullopt});
  const std::string expenses_all = list_expenses_sql({});
  const std::string sum_case_payments(kSumPaymentsOfCaseSql);
  const std::string sum_case_expenses(kSumExpensesOfCaseSql);
  const std::string sum_payer(kSumPaymentsByPayerSql);
  const std::string sum_client_expenses(kSumExpensesForClientSql);

  // The bare side needs three statements for one summary: the fee agreement, the sum of payments
  // and the sum of expenses, all appended to one answer.
  compare("finance_case_summary, busiest case", runs, [&] { back.answer("finance_case_summary", {{"id", kase}}); },
          [&] {
            sqlite3* c = kept_bare(path, key);
            std::string answer;
            bare_json(c, kFee, {kase}, answer);
            bare_json(c, sum_case_payments.c_str(), {kase}, answer);
            bare_json(c, sum_case_expenses.c_str(), {kase}, answer);
          });
  // Two sums make up this summary: payments by the client as payer, and expenses for the client.
  compare("finance_client_summary, busiest client", runs,
          [&] { back.answer("finance_client_summary", {{"id", client}}); },
          [&] {
            sqlite3* c = kept_bare(path, key);
            std::string answer;
            bare_json(c, sum_payer.c_str(), {client}, answer);
            bare_json(c, sum_client_expenses.c_str(), {client}, answer);
          });
  // The statements bind their filters to fixed numbers: ?2 is the case, ?1 the client.
  compare("payment_list, one case", runs, [&] { back.answer("payment_list", {{"input", {{"caseId", kase}}}}); },
          [&] { bare_answer(kept_bare(path, key), payments_of_case.c_str(), {nullptr, kase}); });
  // Without filters nothing has to be bound, so the bare call passes no parameters.
  compare("payment_list, the whole office", runs,
          [&] { back.answer("payment_list", {{"input", ojson::object()}}); },
          [&] { bare_answer(kept_bare(path, key), payments_all.c_str()); });
  // The client is ?1, so a single parameter is enough; the case list above needs a null in front
  // to reach ?2.
  compare("expense_list, one client", runs,
          [&] { back.answer("expense_list", {{"input", {{"clientId", client}}}}); },
          [&] { bare_answer(kept_bare(path, key), expenses_of_client.c_str(), {client}); });
  compare("expense_list, the whole office", runs,
          [&] { back.answer("expense_list", {{"input", ojson::object()}}); },
          [&] { bare_answer(kept_bare(path, key), expenses_all.c_str()); });
  return 0;
}
