/*
 * Reads, lists and changes rows of the hearings table. Both list statements take their WHERE
 * clause from add_filter_conditions, and bound_filters then binds the values by number, so the two
 * must agree on which filter is ?1 to ?4. Rows leave either as records or directly as JSON, in
 * both cases through kHearingFields. An update, a decision and a deletion end in
 * one_hearing_changed, which turns a write that touched no row into HearingNotFound.
 */
#include "repositories/hearing_repository.h"

#include "db/calendar_date.h"
#include "db/database.h"
#include "db/text_fold.h"
#include "repositories/case_repository.h"
#include "db/rows.h"
#include "base/secret.h"

namespace tavrilo {
namespace {

constexpr std::string_view kSelectHearings =
    "SELECT id, case_id, previous_hearing_id, hearing_date, hearing_time, hearing_type, location, circuit_name, "
    "required_documents, notes, decision_text, status, completed_at, created_at, updated_at FROM hearings";

using HR = HearingRecord;
// Each number is the column's place in kSelectHearings. A column inserted in the middle of that
// SELECT shifts every later number here, and kHearingStatusColumn with them if it comes before
// status.
constexpr RecordField<HR> kHearingFields[] = {
    {"id", 0, &HR::id},
    {"caseId", 1, &HR::case_id},
    {"previousHearingId", 2, &HR::previous_hearing_id},
    {"hearingDate", 3, &HR::hearing_date},
    {"hearingTime", 4, &HR::hearing_time},
    {"hearingType", 5, &HR::hearing_type},
    {"location", 6, &HR::location},
    {"circuitName", 7, &HR::circuit_name},
    {"requiredDocuments", 8, &HR::required_documents},
    {"notes", 9, &HR::notes},
    {"decisionText", 10, &HR::decision_text},
    {"status", 11, &HR::status, &kHearingStatusList},
    {"completedAt", 12, &HR::completed_at},
    {"createdAt", 13, &HR::created_at},
    {"updatedAt", 14, &HR::updated_at},
};
// Must equal the number of the status entry above; write_hearings uses it to test a row before any
// field is written.
constexpr int kHearingStatusColumn = 11;

Result<HearingRecord> read_hearing_row(const db::Statement& st) {
  return rows::read_new_record<HR>(st, kHearingFields);
}

// It is given only the connection and no row id, so call it directly after the write it judges,
// with no other statement between.
Status one_hearing_changed(db::Connection& conn) { return rows::changed_one(conn, ErrorKind::HearingNotFound); }

}  // namespace

Result<HearingRecord> find_hearing(db::Connection& conn, std::string_view id) {
  return rows::read_one<HR>(conn, std::string(kSelectHearings) + " WHERE id=?1", kHearingFields,
                            ErrorKind::HearingNotFound, id);
}

namespace {

// Each present filter adds its fixed condition; the parameter numbers stay the
// same whichever are present. Values are only ever bound, never written here.
void add_filter_conditions(std::string& sql, const HearingListInput& filters) {
  const char* glue = " WHERE ";
  auto add = [&](const std::optional<std::string>& filter, const char* condition) {
    if (!filter) return;
    sql += glue;
    sql += condition;
    glue = " AND ";
  };
  // With case_id and to_date present the text becomes " WHERE case_id=?1 AND hearing_date<=?3".
  // The date bounds are inclusive and compare text, so they follow the calendar only while both
  // sides share one sortable year-month-day form.
  add(filters.case_id, "case_id=?1");
  add(filters.from_date, "hearing_date>=?2");
  add(filters.to_date, "hearing_date<=?3");
  add(filters.status, "status=?4");
}

Result<db::Statement> bound_filters(db::Connection& conn, const std::string& sql, const HearingListInput& filters) {
  QX_ASSIGN(db::Statement st, conn.prepare(sql));
  const std::optional<std::string>* values[] = {&filters.case_id, &filters.from_date, &filters.to_date,
                                                &filters.status};
  for (int i = 0; i < 4; ++i) {
    // Binding an absent filter could fail as well as be useless: with only case_id present, ?1 is
    // the statement's last parameter and SQLite rejects number 4 as out of range.
    if (*values[i]) QX_TRY(st.bind_text(i + 1, **values[i]));
  }
  return st;
}

}  // namespace

std::string select_hearings_sql(const HearingListInput& filters) {
  std::string sql(kSelectHearings);
  add_filter_conditions(sql, filters);
  // SQLite sorts NULL before any text, which is what puts untimed hearings first within a day.
  sql += " ORDER BY hearing_date, hearing_time";
  return sql;
}

std::string select_hearing_dates_sql(const HearingListInput& filters) {
  std::string sql("SELECT DISTINCT hearing_date FROM hearings");
  add_filter_conditions(sql, filters);
  sql += " ORDER BY hearing_date";
  return sql;
}

RecordFields<HearingRecord> hearing_fields() { return kHearingFields; }

Result<std::vector<HearingRecord>> select_hearings(db::Connection& conn, const HearingListInput& filters) {
  QX_ASSIGN(db::Statement st, bound_filters(conn, select_hearings_sql(filters), filters));
  return rows::all<HearingRecord>(st, read_hearing_row);
}

Status write_hearings(db::Connection& conn, const HearingListInput& filters, JsonText& out, bool without_cancelled) {
  QX_ASSIGN(db::Statement st, bound_filters(conn, select_hearings_sql(filters), filters));
  return rows::write_rows<HR>(out, st, kHearingFields, [&](const db::Statement& row) {
    // The status filter can only ask for one status, not exclude one, so cancelled rows are still
    // read and are dropped here.
    return !without_cancelled || row.column_text_view(kHearingStatusColumn) != "CANCELLED";
  });
}

Status write_hearing_dates(db::Connection& conn, const HearingListInput& filters, JsonText& out) {
  QX_ASSIGN(db::Statement st, bound_filters(conn, select_hearing_dates_sql(filters), filters));
  out.begin_array();
  // If a row fails, the return comes before end_array and leaves the array open, so the caller
  // must not use the output after an error.
  QX_TRY(for_each_row(st, [&](db::Statement& row) -> Status {
    out.string(row.column_text_view(0));
    return {};
  }));
  out.end_array();
  return {};
}

// The record's own status, updated_at, decision_text and completed_at are ignored: a new hearing
// starts undecided whatever the caller filled in.
Status insert_hearing(db::Connection& conn, const HearingRecord& r) {
  return conn.execute(
      "INSERT INTO hearings (id, case_id, previous_hearing_id, hearing_date, hearing_time, hearing_type, location, "
      "circuit_name, required_documents, notes, status, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
      "?8, ?9, ?10, 'SCHEDULED', ?11, ?11)",
      r.id, r.case_id, r.previous_hearing_id, r.hearing_date, r.hearing_time, r.hearing_type, r.location,
      r.circuit_name, r.required_documents, r.notes, r.created_at);
}

// case_id and previous_hearing_id are not written, so an edit cannot move a hearing to another
// case or relink its chain.
Status update_hearing(db::Connection& conn, const HearingRecord& r) {
  QX_TRY(conn.execute("UPDATE hearings SET hearing_date=?2, hearing_time=?3, hearing_type=?4, location=?5, "
                      "circuit_name=?6, required_documents=?7, notes=?8, updated_at=?9 WHERE id=?1",
                      r.id, r.hearing_date, r.hearing_time, r.hearing_type, r.location, r.circuit_name,
                      r.required_documents, r.notes, r.updated_at));
  return one_hearing_changed(conn);
}

Status complete_hearing(db::Connection& conn, std::string_view id, const std::optional<std::string>& decision_text,
                        std::string_view now) {
  // The status test sits in the UPDATE itself, so checking and recording are one step. An absent
  // decision_text stores NULL and still completes the hearing.
  QX_TRY(conn.execute("UPDATE hearings SET decision_text=?2, status='COMPLETED', completed_at=?3, updated_at=?3 "
                      "WHERE id=?1 AND status='SCHEDULED'",
                      id, decision_text, now));
  return one_hearing_changed(conn);
}

Status delete_hearing_row(db::Connection& conn, std::string_view id) {
  QX_TRY(conn.execute("DELETE FROM hearings WHERE id=?1", id));
  return one_hearing_changed(conn);
}

}  // namespace tavrilo
