/*
 * Reads and saves the one fee row a case may have. A save is a single INSERT that turns into an
 * UPDATE when the case already has a row, followed by a read through get_fee_agreement, so the
 * caller receives what the database holds and not an echo of the arguments.
 */
#include "repositories/fee_agreement_repository.h"

#include "db/rows.h"

namespace tavrilo {
namespace {

// The numbers are positions in the SELECT of get_fee_agreement, so a column added or moved there
// must be renumbered here.
Result<FeeAgreement> read_fee_agreement_row(const db::Statement& st) {
  FeeAgreement r;
  QX_ASSIGN(r.id, rows::text(st, 0));
  QX_ASSIGN(r.case_id, rows::text(st, 1));
  QX_ASSIGN(r.amount_minor, rows::integer(st, 2));
  QX_ASSIGN(r.agreement_date, rows::optional_text(st, 3));
  QX_ASSIGN(r.notes, rows::optional_text(st, 4));
  QX_ASSIGN(r.created_at, rows::text(st, 5));
  QX_ASSIGN(r.updated_at, rows::text(st, 6));
  return r;
}

}  // namespace

Result<std::optional<FeeAgreement>> get_fee_agreement(db::Connection& conn, std::string_view case_id) {
  QX_ASSIGN(db::Statement st,
            conn.prepare("SELECT id, case_id, amount_minor, agreement_date, notes, created_at, updated_at "
                         "FROM case_fee_agreements WHERE case_id = ?1"));
  QX_TRY(st.bind_text(1, case_id));
  QX_ASSIGN(bool row, st.step());
  if (!row) return std::optional<FeeAgreement>();
  QX_ASSIGN(FeeAgreement agreement, read_fee_agreement_row(st));
  return std::optional<FeeAgreement>(std::move(agreement));
}

Result<FeeAgreement> upsert_fee_agreement(db::Connection& conn, std::string_view new_id, std::string_view case_id,
                                          std::int64_t amount_minor, const std::optional<std::string>& agreement_date,
                                          const std::optional<std::string>& notes, std::string_view now) {
  // A first save at T1 stores T1 in both times; a second at T2 moves only updated_at, and its
  // new_id goes unused.
  QX_TRY(conn.execute(
      "INSERT INTO case_fee_agreements (id, case_id, amount_minor, agreement_date, notes, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6) ON CONFLICT(case_id) DO UPDATE SET amount_minor = excluded.amount_minor, "
      "agreement_date = excluded.agreement_date, notes = excluded.notes, updated_at = excluded.updated_at",
      new_id, case_id, amount_minor, agreement_date, notes, now));
  // Looked up by case_id because after a conflict no row carries new_id.
  QX_ASSIGN(std::optional<FeeAgreement> stored, get_fee_agreement(conn, case_id));
  if (!stored) return ErrorKind::Operation;
  return std::move(*stored);
}

}  // namespace tavrilo
