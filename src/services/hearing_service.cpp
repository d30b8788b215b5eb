/*
 * Turns hearing forms into stored records and keeps the rules about which hearings may still
 * change. The validate functions look at the input alone and are separate calls: neither the save
 * nor the decision runs them, so a caller does so first. Both write paths build their new rows
 * through one record builder, and each write is preceded by a check that the hearing's case is not
 * archived. A decision spans two rows and so opens its own transaction.
 */
#include "services/hearing_service.h"

#include "base/secret.h"
#include "db/calendar_date.h"
#include "db/text_fold.h"
#include "repositories/case_repository.h"

namespace tavrilo {
namespace {

// Shared by a plain save and by the follow-up inside a decision, so both forms obey the same
// rules. An absent time passes; a present one must be well formed.
bool is_valid_hearing_input(const HearingInput& input) {
  if (input.case_id.empty()) return false;
  if (!db::is_iso_date(input.hearing_date)) return false;
  return !input.hearing_time || db::is_time_of_day(*input.hearing_time);
}

}  // namespace

Status validate_hearing_input(const HearingInput& input) {
  return is_valid_hearing_input(input) ? Status{} : Status(ErrorKind::Validation);
}

// A null `stored` means a new hearing, which starts as scheduled with both timestamps equal to
// `now`. The link to an earlier hearing is the caller's choice in both cases, so an update has to
// pass the stored link back in or it would be lost.
HearingRecord build_hearing_record(const HearingInput& input, const HearingRecord* stored,
                                   std::optional<std::string> previous_hearing_id, std::string_view now) {
  HearingRecord r;
  static_cast<HearingFields&>(r) = input;  // the case and the date as given: the check fixed their form
  db::normalize_optional_texts<HearingFields>(
      r, {&HearingFields::hearing_time, &HearingFields::hearing_type, &HearingFields::location,
          &HearingFields::circuit_name, &HearingFields::required_documents, &HearingFields::notes});
  r.id = input.id ? *input.id : new_uuid_v4();
  r.previous_hearing_id = std::move(previous_hearing_id);
  r.updated_at = std::string(now);
  if (stored != nullptr) {
    r.status = stored->status;
    r.decision_text = stored->decision_text;
    r.completed_at = stored->completed_at;
    r.created_at = stored->created_at;
  } else {
    r.status = std::string(kHearingScheduled);
    r.created_at = std::string(now);
  }
  return r;
}

Status validate_hearing_decision_input(const HearingDecisionInput& input) {
  // Absent text and blank text differ here: no text is accepted, but text that normalizes to
  // nothing, such as three spaces, is refused.
  if (input.decision_text && !db::normalize_optional_text(input.decision_text)) return ErrorKind::Validation;
  if (input.next_hearing && !is_valid_hearing_input(*input.next_hearing)) return ErrorKind::Validation;
  return {};
}

Result<HearingRecord> save_hearing(db::Connection& conn, const HearingInput& input) {
  QX_TRY(ensure_case_not_archived(conn, input.case_id));
  const std::string now = db::format_timestamp_now();
  HearingRecord record;
  if (input.id) {
    QX_ASSIGN(HearingRecord stored, find_hearing(conn, *input.id));
    // The stored case is checked as well as the one in the input, before the two are compared, so
    // an archived case is reported ahead of a mismatch.
    QX_TRY(ensure_case_not_archived(conn, stored.case_id));
    // A hearing never changes its case, and a decided hearing is final.
    if (input.case_id != stored.case_id || stored.status != kHearingScheduled) return ErrorKind::Validation;
    record = build_hearing_record(input, &stored, stored.previous_hearing_id, now);
    QX_TRY(update_hearing(conn, record));
  } else {
    // A hearing created here has no predecessor; only a decision's follow-up gets that link.
    record = build_hearing_record(input, nullptr, std::nullopt, now);
    QX_TRY(insert_hearing(conn, record));
  }
  return find_hearing(conn, record.id);
}

namespace {

// The follow-up of a decided hearing: always in the decided hearing's case, with
// a new id, created at the decision's own time.
Result<HearingRecord> insert_next_hearing(db::Connection& conn, HearingInput next, const HearingRecord& decided,
                                          std::string_view now) {
  // Whatever id and case the form carried are overwritten. Clearing the id makes the record
  // builder draw a fresh one.
  next.id.reset();
  next.case_id = decided.case_id;
  HearingRecord record = build_hearing_record(next, nullptr, decided.id, now);
  QX_TRY(insert_hearing(conn, record));
  return find_hearing(conn, record.id);
}

}  // namespace

Result<HearingDecisionResult> record_hearing_decision(db::Connection& conn, const HearingDecisionInput& input) {
  const std::optional<std::string> decision_text = db::normalize_optional_text(input.decision_text);
  const std::string now = db::format_timestamp_now();
  QX_ASSIGN(db::Transaction tx, conn.begin_transaction());
  QX_ASSIGN(HearingRecord hearing, find_hearing(conn, input.id));
  QX_TRY(ensure_case_not_archived(conn, hearing.case_id));
  // Only a scheduled hearing can be decided, so a second decision on the same hearing stops here,
  // before a second follow-up is inserted.
  if (hearing.status != kHearingScheduled) return ErrorKind::Validation;
  HearingDecisionResult result;
  if (input.next_hearing) {
    QX_ASSIGN(HearingRecord next, insert_next_hearing(conn, *input.next_hearing, hearing, now));
    result.next_hearing = std::move(next);
  }
  QX_TRY(complete_hearing(conn, hearing.id, decision_text, now));
  QX_ASSIGN(result.hearing, find_hearing(conn, hearing.id));
  // Each earlier return leaves the transaction uncommitted, which also discards a follow-up
  // already inserted. Both records are read back before this point, so the answer shows what is
  // being committed.
  QX_TRY(tx.commit());
  return result;
}

Status delete_hearing(db::Connection& conn, std::string_view id) {
  // The lookup comes first because the archive check needs the case id, which the caller does not
  // supply.
  QX_ASSIGN(HearingRecord hearing, find_hearing(conn, id));
  QX_TRY(ensure_case_not_archived(conn, hearing.case_id));
  return delete_hearing_row(conn, id);
}

}  // namespace tavrilo
