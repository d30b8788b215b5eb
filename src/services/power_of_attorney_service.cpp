/*
 * Checks and stores powers of attorney together with their client links and lawyers, and keeps the
 * search entry in step. A save folds digits, validates, and only then opens the database, so bad
 * input is refused without touching it. Saving and archiving both end in the same read-back
 * function, which reloads the record with its relations, indexes it and supplies the answer.
 * Reading and listing write nothing to the index.
 */
#include "services/power_of_attorney_service.h"

#include <unordered_set>

#include "base/file_name.h"
#include "base/secret.h"
#include "db/database.h"
#include "db/text_fold.h"
#include "db/calendar_date.h"
#include "services/indexed_record_write.h"
#include "services/search_service.h"
#include "services/session_database.h"

namespace tavrilo {
namespace {

// For required texts, which are plain strings rather than optionals: blank input becomes an empty
// string. Validation has already refused blank values for the fields that use it.
std::string trimmed(const std::string& text) { return db::normalize_optional_text(text).value_or(""); }

// The row to write, from a checked input.
PowerOfAttorneyDetail build_record(const PowerOfAttorneyInput& in, std::string id, const std::string& now) {
  // Both timestamps are set to `now` and the archived time is left unset, which suits a new
  // record. An update must put the stored creation and archived times back afterwards.
  PowerOfAttorneyDetail r;
  r.id = std::move(id);
  r.internal_sequence = trimmed(in.internal_sequence);
  r.official_number = db::normalize_optional_text(in.official_number);
  r.issue_year = in.issue_year;
  r.issue_date = in.issue_date;
  r.notary_office = db::normalize_optional_text(in.notary_office);
  r.notes = db::normalize_optional_text(in.notes);
  r.created_at = now;
  r.updated_at = now;
  return r;
}

// Each lawyer keeps the id it came with, or gets a new one.
std::vector<PowerOfAttorneyLawyer> build_lawyers(const std::vector<PowerOfAttorneyLawyerInput>& in) {
  std::vector<PowerOfAttorneyLawyer> out;
  out.reserve(in.size());
  for (const auto& l : in)
    out.push_back({l.id ? *l.id : new_uuid_v4(), trimmed(l.full_name), db::normalize_optional_text(l.bar_number),
                   db::normalize_optional_text(l.notes)});
  return out;
}

// The record as it now stands, its search entry written from it.
Result<PowerOfAttorneyDetail> reindexed_power_of_attorney(db::Connection& conn, std::string_view id,
                                                          const std::string& now) {
  // The relations have to be loaded before the search source is filled, because the client names
  // come from them; otherwise the record could not be found by a client's name.
  QX_ASSIGN(PowerOfAttorneyDetail detail, find_power_of_attorney(conn, id));
  QX_TRY(load_power_of_attorney_relations(conn, detail));
  PowerOfAttorneySearchSource source{detail.id, detail.internal_sequence, detail.official_number,
                                     detail.notary_office, {}};
  for (const auto& c : detail.clients) source.client_names.push_back(c.full_name);
  QX_TRY(index_power_of_attorney(conn, source, now));
  return detail;
}

}  // namespace

Status validate_power_of_attorney_input(const PowerOfAttorneyInput& in) {
  if (db::is_blank_text(in.internal_sequence) || in.client_ids.empty()) return ErrorKind::Validation;
  // The set holds views into the input's own strings, which outlive it, so no id is copied. A
  // failed insert means the id was seen before: the list a, b, a is refused at its third item.
  std::unordered_set<std::string_view> clients;
  for (const auto& c : in.client_ids)
    if (!clients.insert(c).second) return ErrorKind::Validation;
  if (in.issue_date && !db::is_iso_date(*in.issue_date)) return ErrorKind::Validation;
  // Both ends of the range are allowed, and an absent year passes. The year is not compared with
  // the issue date.
  if (in.issue_year && (*in.issue_year < 1800 || *in.issue_year > 9999)) return ErrorKind::Validation;
  // A lawyer id the page sends back must be one the store can hold, once: a
  // malformed or repeated id is the input's fault, not the database's.
  std::unordered_set<std::string_view> lawyer_ids;
  for (const auto& l : in.lawyers) {
    if (db::is_blank_text(l.full_name)) return ErrorKind::Validation;
    // New lawyers carry no id and skip this test, so several of them can be sent at once. A
    // malformed id is refused before it reaches the set.
    if (l.id && (!is_uuid_text(*l.id) || !lawyer_ids.insert(*l.id).second)) return ErrorKind::Validation;
  }
  return {};
}

Result<PowerOfAttorneyDetail> save_power_of_attorney(const App& app, PowerOfAttorneyInput input) {
  // The parameter is taken by value so that folding can change it in place. It must happen before
  // the record is built, since the folded numbers are the ones stored and indexed.
  input.internal_sequence = db::fold_arabic_digits(input.internal_sequence);
  if (input.official_number) input.official_number = db::fold_arabic_digits(*input.official_number);
  QX_TRY(validate_power_of_attorney_input(input));
  return with_vault_database(app, [&](db::Connection& conn) -> Result<PowerOfAttorneyDetail> {
    const std::string now = db::format_timestamp_now();
    PowerOfAttorneyDetail record;
    if (input.id) {
      QX_ASSIGN(PowerOfAttorneyDetail stored, find_power_of_attorney(conn, *input.id));
      record = build_record(input, *input.id, now);
      // Without these two lines an edit would reset the creation time and silently restore an
      // archived record.
      record.created_at = stored.created_at;
      record.archived_at = stored.archived_at;
    } else {
      record = build_record(input, new_uuid_v4(), now);
    }
    // Ids for new lawyers are drawn here, and the finished list is only read by the write below.
    const std::vector<PowerOfAttorneyLawyer> lawyers = build_lawyers(input.lawyers);
    // The record's row is written first because the client links and the lawyers refer to its id.
    // Both lists are replaced as a whole, so a client or lawyer missing from the input does not
    // stay attached.
    return write_indexed(conn, record.id, now, [&]() -> Status {
      if (input.id) {
        QX_TRY(update_power_of_attorney_row(conn, record));
      } else {
        QX_TRY(insert_power_of_attorney(conn, record));
      }
      QX_TRY(replace_power_of_attorney_clients(conn, record.id, input.client_ids, now));
      return replace_power_of_attorney_lawyers(conn, record.id, lawyers, now);
    }, reindexed_power_of_attorney);
  });
}

Result<PowerOfAttorneyDetail> get_power_of_attorney(const App& app, const std::string& id) {
  return with_vault_database(app, [&](db::Connection& conn) -> Result<PowerOfAttorneyDetail> {
    QX_ASSIGN(PowerOfAttorneyDetail detail, find_power_of_attorney(conn, id));
    QX_TRY(load_power_of_attorney_relations(conn, detail));
    return detail;
  });
}

Result<JsonText> list_powers_of_attorney(const App& app, const PowerOfAttorneyListInput& input) {
  return write_on_vault_database(app, [&](db::Connection& conn, JsonText& out) {
    return write_powers_of_attorney(conn, input, out);
  });
}

Result<PowerOfAttorneyDetail> set_power_of_attorney_archived(const App& app, const std::string& id, bool archive) {
  // Archiving changes one row, yet the record still goes through the indexing read-back, so the
  // answer has the same shape as after a save.
  return set_archived_indexed(app, id, archive, set_power_of_attorney_archived_row, reindexed_power_of_attorney);
}

}  // namespace tavrilo
