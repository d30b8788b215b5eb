#include "commands/finances/finance_commands.h"

#include <cstdint>
#include <optional>
#include <string>

#include "commands/finances/finance_records.h"
#include "commands/json_fields.h"
#include "commands/support.h"
#include "db/calendar_date.h"
#include "db/database.h"
#include "db/text_fold.h"
#include "repositories/case_repository.h"

namespace tavrilo::commands {
namespace {

// The largest amount the page reads back exactly (2^53 - 1, its largest safe
// integer). A stored amount above it would come back to the page as another
// number, so it is refused before it is stored.
constexpr std::int64_t kMaxAmountMinor = 9'007'199'254'740'991;

bool is_amount(std::int64_t minor) { return minor > 0 && minor <= kMaxAmountMinor; }

bool is_optional_date(const std::optional<std::string>& text) { return !text || db::is_iso_date(*text); }

Status validation(bool ok) { return ok ? Status{} : Status(ErrorKind::Validation); }

}  // namespace

Reply fee_agreement_save(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", fee_agreement_input_layout());
  QX_ARGS_OK(a);
  return vault_command(
      app, [&] { return validation(is_amount(input->amount_minor) && is_optional_date(input->agreement_date)); },
      [&](db::Connection& conn) -> Result<ojson> {
        QX_TRY(ensure_case_not_archived(conn, input->case_id));
        // The notes are kept exactly as typed: the agreement's text is the office's own wording.
        QX_ASSIGN(FeeAgreement stored,
                  upsert_fee_agreement(conn, new_uuid_v4(), input->case_id, input->amount_minor,
                                       input->agreement_date, input->notes, db::format_timestamp_now()));
        return to_json(std::move(stored));
      });
}

Reply payment_save(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", payment_input_layout());
  QX_ARGS_OK(a);
  return vault_command(
      app,
      [&] {
        // An empty method is a method that is not one of the five; only an absent one means none.
        return validation(is_amount(input->amount_minor) && db::is_iso_date(input->payment_date) &&
                          (!input->payment_method || is_payment_method(*input->payment_method)));
      },
      [&](db::Connection& conn) -> Result<JsonText> {
        QX_TRY(verify_payment_links(conn, input->case_id, input->payer_client_id));
        QX_TRY(ensure_case_not_archived(conn, input->case_id));
        const std::string now = db::format_timestamp_now();
        PaymentRecord record{.id = input->id.value_or(std::string()),
                             .case_id = input->case_id,
                             .payer_client_id = input->payer_client_id,
                             .amount_minor = input->amount_minor,
                             .payment_date = input->payment_date,
                             .payment_method = input->payment_method,
                             .notes = db::normalize_optional_text(input->notes),
                             .created_at = now,
                             .updated_at = now};
        if (input->id) {
          // A payment may move to another case or payer, never out of an archived case.
          QX_ASSIGN(PaymentRecord stored, get_payment(conn, *input->id));
          QX_TRY(ensure_case_not_archived(conn, stored.case_id));
          record.created_at = stored.created_at;
          QX_TRY(update_payment(conn, record));
        } else {
          record.id = new_uuid_v4();
          QX_TRY(insert_payment(conn, record));
        }
        return answer_json(record);
      });
}

Reply payment_list(const App& app, Call& call) {
  Args a(call);
  auto filter = a.record("input", payment_list_input_layout());
  QX_ARGS_OK(a);
  return vault_command(
      app, [&] { return validation(is_optional_date(filter->from_date) && is_optional_date(filter->to_date)); },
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
    QX_ASSIGN(PaymentRecord stored, get_payment(conn, *id));
    QX_TRY(ensure_case_not_archived(conn, stored.case_id));
    QX_TRY(delete_payment(conn, *id));
    return ojson(nullptr);
  });
}

Reply expense_save(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", expense_input_layout());
  QX_ARGS_OK(a);
  return vault_command(
      app,
      [&]() -> Status {
        QX_TRY(validation(is_amount(input->amount_minor) && db::is_iso_date(input->expense_date) &&
                          is_expense_type(input->expense_type)));
        // The client of a case expense is known through the case; an empty text is a link too.
        if (input->case_id && input->client_id) return ErrorKind::LinkCaseOrClient;
        return {};
      },
      [&](db::Connection& conn) -> Result<JsonText> {
        if (input->case_id) QX_TRY(ensure_case_not_archived(conn, *input->case_id));
        if (input->client_id) QX_TRY(ensure_client_exists(conn, *input->client_id));
        const std::string now = db::format_timestamp_now();
        ExpenseRecord record{.id = input->id.value_or(std::string()),
                             .case_id = input->case_id,
                             .client_id = input->client_id,
                             .amount_minor = input->amount_minor,
                             .expense_date = input->expense_date,
                             .expense_type = input->expense_type,
                             .notes = db::normalize_optional_text(input->notes),
                             .created_at = now,
                             .updated_at = now};
        if (input->id) {
          // An expense may move between a case, a client and the office, never out of an archived case.
          QX_ASSIGN(ExpenseRecord stored, get_expense(conn, *input->id));
          if (stored.case_id) QX_TRY(ensure_case_not_archived(conn, *stored.case_id));
          record.created_at = stored.created_at;
          QX_TRY(update_expense(conn, record));
        } else {
          record.id = new_uuid_v4();
          QX_TRY(insert_expense(conn, record));
        }
        return answer_json(record);
      });
}

Reply expense_list(const App& app, Call& call) {
  Args a(call);
  auto filter = a.record("input", expense_list_input_layout());
  QX_ARGS_OK(a);
  return vault_command(
      app, [&] { return validation(is_optional_date(filter->from_date) && is_optional_date(filter->to_date)); },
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
    QX_ASSIGN(ExpenseRecord stored, get_expense(conn, *id));
    if (stored.case_id) QX_TRY(ensure_case_not_archived(conn, *stored.case_id));
    QX_TRY(delete_expense(conn, *id));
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
