#include "commands/finances/finance_commands.h"

#include "commands/finances/finance_records.h"
#include "commands/json_fields.h"
#include "commands/support.h"
#include "db/database.h"
#include "services/finance_service.h"

namespace tavrilo::commands {

Reply fee_agreement_save(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", fee_agreement_input_layout());
  QX_ARGS_OK(a);
  return vault_command(
      app, [&] { return validate_fee_agreement_input(*input); },
      [&](db::Connection& conn) -> Result<ojson> {
        QX_ASSIGN(FeeAgreement stored, save_fee_agreement(conn, *input));
        return to_json(std::move(stored));
      });
}

Reply payment_save(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", payment_input_layout());
  QX_ARGS_OK(a);
  return vault_command(
      app, [&] { return validate_payment_input(*input); },
      [&](db::Connection& conn) -> Result<JsonText> {
        QX_ASSIGN(PaymentRecord stored, save_payment(conn, *input));
        return answer_json(stored);
      });
}

Reply payment_list(const App& app, Call& call) {
  Args a(call);
  auto filter = a.record("input", payment_list_input_layout());
  QX_ARGS_OK(a);
  return vault_command(
      app, [&] { return validate_date_range(filter->from_date, filter->to_date); },
      [&](db::Connection& conn) -> Result<JsonText> {
        JsonText out;
        QX_TRY(write_payments(conn, *filter, out));
        return out;
      });
}

Reply payment_delete(const App& app, Call& call) {
  Args a(call);
  auto id = a.text("id");
  QX_ARGS_OK(a);
  return vault_command(app, [&](db::Connection& conn) -> Result<ojson> {
    QX_TRY(remove_payment(conn, *id));
    return ojson(nullptr);
  });
}

Reply expense_save(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", expense_input_layout());
  QX_ARGS_OK(a);
  return vault_command(
      app, [&] { return validate_expense_input(*input); },
      [&](db::Connection& conn) -> Result<JsonText> {
        QX_ASSIGN(ExpenseRecord stored, save_expense(conn, *input));
        return answer_json(stored);
      });
}

Reply expense_list(const App& app, Call& call) {
  Args a(call);
  auto filter = a.record("input", expense_list_input_layout());
  QX_ARGS_OK(a);
  return vault_command(
      app, [&] { return validate_date_range(filter->from_date, filter->to_date); },
      [&](db::Connection& conn) -> Result<JsonText> {
        JsonText out;
        QX_TRY(write_expenses(conn, *filter, out));
        return out;
      });
}

Reply expense_delete(const App& app, Call& call) {
  Args a(call);
  auto id = a.text("id");
  QX_ARGS_OK(a);
  return vault_command(app, [&](db::Connection& conn) -> Result<ojson> {
    QX_TRY(remove_expense(conn, *id));
    return ojson(nullptr);
  });
}

Reply finance_case_summary(const App& app, Call& call) {
  Args a(call);
  auto id = a.text("id");
  QX_ARGS_OK(a);
  return vault_command(app, [&](db::Connection& conn) -> Result<ojson> {
    QX_ASSIGN(CaseFinanceSummary summary, tavrilo::case_finance_summary(conn, *id));
    return to_json(std::move(summary));
  });
}

Reply finance_client_summary(const App& app, Call& call) {
  Args a(call);
  auto id = a.text("id");
  QX_ARGS_OK(a);
  return vault_command(app, [&](db::Connection& conn) -> Result<ojson> {
    QX_ASSIGN(ClientFinanceSummary summary, tavrilo::client_finance_summary(conn, *id));
    return to_json(std::move(summary));
  });
}

}  // namespace tavrilo::commands
