/*
 * Turns the inputs of the case commands into checked, normalised rows and writes them to the vault
 * database. Create and update follow one path: fold the digits, validate, build the record, then
 * hand write_indexed a closure with the row writes and reindexed_case, which loads the case and
 * writes its search entry. Folding must come first, since both the checks and the record work on
 * the folded numbers. The opponent calls do not go through write_indexed: they write their row
 * directly, after checking that the case is not archived.
 */
#include "services/case_service.h"

#include <span>
#include <unordered_set>

#include "db/database.h"
#include "db/text_fold.h"
#include "db/calendar_date.h"
#include "services/indexed_record_write.h"
#include "services/search_service.h"
#include "services/session_database.h"
#include "base/secret.h"

namespace tavrilo {
namespace {

// Both helpers rest on the same normalisation, so a text that is not blank here still has
// something left after trimmed(): "  " is blank, " 12 " becomes "12".
bool is_blank(std::string_view text) { return !db::normalize_optional_text(std::string(text)); }
std::string trimmed(std::string_view text) { return db::normalize_optional_text(std::string(text)).value_or(""); }

bool one_of(std::string_view v, std::span<const std::string_view> allowed) {
  for (auto a : allowed)
    if (v == a) return true;
  return false;
}

// Internal and official numbers are stored with ASCII digits.
void fold_numbers(CaseCreateInput& input) {
  input.internal_number = db::fold_arabic_digits(input.internal_number);
  if (input.official_number) input.official_number = db::fold_arabic_digits(*input.official_number);
}

// The row to write, from a checked input.
CaseDetail build_case_record(const CaseCreateInput& in, std::string id, const std::string& now) {
  CaseDetail r;
  // Assigning through the base part leaves the id and the timestamps to be set below. The input's
  // client list has no place in this assignment; callers pass it to replace_case_clients.
  static_cast<CaseFields&>(r) = in;  // the status, degree and dates exactly as given: the check fixed their form
  r.id = std::move(id);
  r.internal_number = trimmed(in.internal_number);
  db::normalize_optional_texts<CaseFields>(r, {&CaseFields::official_number, &CaseFields::case_type,
                                               &CaseFields::court_name, &CaseFields::circuit_name,
                                               &CaseFields::subject, &CaseFields::notes});
  r.created_at = now;
  r.updated_at = now;
  return r;
}

// The case as it now stands, its search entry written from it.
Result<CaseDetail> reindexed_case(db::Connection& conn, std::string_view id, const std::string& now) {
  // Loaded after the write, so the entry and the answer show the same state. If indexing fails,
  // its error is returned instead of the case.
  QX_ASSIGN(CaseDetail detail, load_case_detail(conn, id));
  QX_TRY(index_case(conn, detail, now));
  return detail;
}

// The opponent as stored: the name trimmed, the other texts trimmed with a blank made absent.
CaseOpponent opponent_record(std::string id, std::string case_id, const CaseOpponentFields& in) {
  CaseOpponent o;
  static_cast<CaseOpponentFields&>(o) = in;
  o.id = std::move(id);
  o.case_id = std::move(case_id);
  o.full_name = trimmed(in.full_name);
  db::normalize_optional_texts<CaseOpponentFields>(
      o, {&CaseOpponentFields::legal_capacity, &CaseOpponentFields::lawyer_name, &CaseOpponentFields::phone,
          &CaseOpponentFields::address, &CaseOpponentFields::notes});
  return o;
}

}  // namespace

bool is_valid_optional_date(const std::optional<std::string>& text) {
  return !text || db::is_iso_date(*text);
}

Status validate_case_input(const CaseCreateInput& in) {
  if (in.clients.empty() || is_blank(in.internal_number)) return ErrorKind::Validation;
  // The set holds views into in.clients, which outlives it. insert().second is false for an id met
  // before, so the list a, b, a is refused at its third entry.
  std::unordered_set<std::string_view> ids;
  for (const auto& c : in.clients)
    if (is_blank(c.client_id) || !ids.insert(c.client_id).second) return ErrorKind::Validation;
  // Both bounds are allowed: 1800 and 9999 pass, 1799 and 10000 do not.
  if (in.official_year && (*in.official_year < 1800 || *in.official_year > 9999)) return ErrorKind::Validation;
  if (in.judicial_year && (*in.judicial_year < 1 || *in.judicial_year > 9999)) return ErrorKind::Validation;
  if (in.litigation_degree && !one_of(*in.litigation_degree, kLitigationDegrees))
    return ErrorKind::Validation;
  if (!one_of(in.status, kCaseStatuses)) return ErrorKind::Validation;
  // A year needs its number: official_year 2024 with an absent or blank official number is
  // refused, while a number without a year passes.
  if ((in.official_year || in.judicial_year) && (!in.official_number || is_blank(*in.official_number)))
    return ErrorKind::Validation;
  // Text order equals day order for YYYY-MM-DD, so 2024-02-01 comes before 2024-10-01, and equal
  // days pass. Malformed text may be compared here, but the next check refuses it with the same
  // error.
  if (in.filed_on && in.closed_on && *in.closed_on < *in.filed_on) return ErrorKind::Validation;
  if (!is_valid_optional_date(in.filed_on) || !is_valid_optional_date(in.closed_on)) return ErrorKind::Validation;
  return {};
}

Result<CaseDetail> case_create(const App& app, CaseCreateInput input) {
  // The input is taken by value, so folding changes this copy and not the caller's object.
  fold_numbers(input);
  QX_TRY(validate_case_input(input));
  return with_vault_database(app, [&](db::Connection& conn) -> Result<CaseDetail> {
    const std::string now = db::format_timestamp_now();
    const CaseDetail record = build_case_record(input, new_uuid_v4(), now);
    return write_indexed(conn, record.id, now, [&]() -> Status {
      QX_TRY(insert_case(conn, record));
      return replace_case_clients(conn, record.id, input.clients, now);
    }, reindexed_case);
  });
}

Result<CaseDetail> case_update(const App& app, CaseUpdateInput input) {
  fold_numbers(input);
  QX_TRY(validate_case_input(input));
  return with_vault_database(app, [&](db::Connection& conn) -> Result<CaseDetail> {
    QX_ASSIGN(CaseDetail stored, find_case(conn, input.id));
    if (stored.archived_at) return ErrorKind::CaseArchived;
    const std::string now = db::format_timestamp_now();
    CaseDetail record = build_case_record(input, input.id, now);
    // build_case_record stamps both times with now; the stored creation time replaces the first,
    // and updated_at keeps the new one.
    record.created_at = stored.created_at;
    return write_indexed(conn, record.id, now, [&]() -> Status {
      QX_TRY(update_case_row(conn, record));
      return replace_case_clients(conn, record.id, input.clients, now);
    }, reindexed_case);
  });
}

Result<CaseDetail> case_get(const App& app, const std::string& id) {
  return with_vault_database(app, [&](db::Connection& conn) -> Result<CaseDetail> {
    return load_case_detail(conn, id);
  });
}

Result<JsonText> case_list(const App& app, const CaseListInput& input) {
  return write_on_vault_database(app, [&](db::Connection& conn, JsonText& out) {
    return write_cases(conn, input, out);
  });
}

Result<CaseDetail> case_set_clients(const App& app, const CaseSetClientsInput& input) {
  return with_vault_database(app, [&](db::Connection& conn) -> Result<CaseDetail> {
    const std::string now = db::format_timestamp_now();
    return write_indexed(conn, input.case_id, now, [&]() -> Status {
      // An archived case stops here, before its clients are replaced. No record is built on this
      // path, so touch_case is handed the time separately.
      QX_TRY(ensure_case_not_archived(conn, input.case_id));
      QX_TRY(replace_case_clients(conn, input.case_id, input.clients, now));
      return touch_case(conn, input.case_id, now);
    }, reindexed_case);
  });
}

Result<CaseDetail> set_case_archived(const App& app, const std::string& id, bool archive) {
  return set_archived_indexed(app, id, archive, set_case_archived_row, reindexed_case);
}

Result<CaseOpponent> case_add_opponent(const App& app, const CaseOpponentInput& input) {
  // A blank name is refused before the database is opened. The other texts may be blank, as
  // opponent_record makes them absent.
  if (is_blank(input.full_name)) return ErrorKind::Validation;
  return with_vault_database(app, [&](db::Connection& conn) -> Result<CaseOpponent> {
    QX_TRY(ensure_case_not_archived(conn, input.case_id));
    const CaseOpponent opponent = opponent_record(new_uuid_v4(), input.case_id, input);
    QX_TRY(insert_case_opponent(conn, opponent, db::format_timestamp_now()));
    return find_case_opponent(conn, opponent.id);
  });
}

Result<CaseOpponent> case_update_opponent(const App& app, const CaseOpponentUpdateInput& input) {
  if (is_blank(input.full_name)) return ErrorKind::Validation;
  return with_vault_database(app, [&](db::Connection& conn) -> Result<CaseOpponent> {
    // The update input carries no case id, so the stored row supplies it, both for the archive
    // check and for the new record, which therefore stays with its case.
    QX_ASSIGN(CaseOpponent stored, find_case_opponent(conn, input.id));
    QX_TRY(ensure_case_not_archived(conn, stored.case_id));
    return update_case_opponent_row(conn, opponent_record(input.id, stored.case_id, input),
                                    db::format_timestamp_now());
  });
}

Status case_remove_opponent(const App& app, const std::string& opponent_id) {
  return with_vault_database(app, [&](db::Connection& conn) -> Status {
    // Only the opponent's id is given, so its row is read first to learn which case the archive
    // check must look at.
    QX_ASSIGN(CaseOpponent stored, find_case_opponent(conn, opponent_id));
    QX_TRY(ensure_case_not_archived(conn, stored.case_id));
    return delete_case_opponent(conn, opponent_id);
  });
}

}  // namespace tavrilo
