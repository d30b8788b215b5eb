// The hearings of the cases: one row per appearance before the court. An
// adjournment is not a state of a row: the decided hearing is completed and a
// new row follows it through previous_hearing_id, so a case's hearings form
// chains that the database breaks (ON DELETE SET NULL) where one is deleted.
//
// Every function works on the caller's open connection; none opens one, asks for
// the session or takes the operation gate. The saves, the decision and the
// deletion, with their checks, are services/hearing_service's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/result.h"
#include "db/connection.h"
#include "db/record_fields.h"

namespace tavrilo {

// What the hearing form sends and the row stores alike.
struct HearingFields {
  std::string case_id;
  std::string hearing_date;
  std::optional<std::string> hearing_time;
  std::optional<std::string> hearing_type;
  std::optional<std::string> location;
  std::optional<std::string> circuit_name;
  std::optional<std::string> required_documents;
  std::optional<std::string> notes;
  bool operator==(const HearingFields&) const = default;
};

// One row of `hearings`: the hearing's fields and what the row adds to them
// (the column order of every read is hearing_fields()'s).
struct HearingRecord : HearingFields {
  std::string id;
  std::optional<std::string> previous_hearing_id;
  std::optional<std::string> decision_text;
  std::string status;
  std::optional<std::string> completed_at;
  std::string created_at;
  std::string updated_at;
  bool operator==(const HearingRecord&) const = default;
};

// What the hearing form sends, for a new hearing (no id) or a change of one.
struct HearingInput : HearingFields {
  std::optional<std::string> id;
};

// The filters of the hearing list; an absent filter does not restrict.
struct HearingListInput {
  std::optional<std::string> case_id;
  std::optional<std::string> from_date;
  std::optional<std::string> to_date;
  std::optional<std::string> status;
};

struct HearingDecisionInput {
  std::string id;
  std::optional<std::string> decision_text;
  std::optional<HearingInput> next_hearing;
};

struct HearingDecisionResult {
  HearingRecord hearing;
  std::optional<HearingRecord> next_hearing;
};

inline constexpr std::string_view kHearingScheduled = "SCHEDULED";
inline constexpr std::string_view kHearingCompleted = "COMPLETED";
// Every status a hearing may have (the table's check holds the same three).
inline constexpr std::string_view kHearingStatuses[] = {kHearingScheduled, kHearingCompleted, "CANCELLED"};
inline constexpr ValueList kHearingStatusList{"HearingStatus", kHearingStatuses};

// The hearing as the page receives it: its fields in the columns' order of
// every read of the table.
RecordFields<HearingRecord> hearing_fields();

// ---- statements

Result<HearingRecord> find_hearing(db::Connection& conn, std::string_view id);
// The hearings that pass the present filters, by date, then time (untimed first).
Result<std::vector<HearingRecord>> select_hearings(db::Connection& conn, const HearingListInput& filters);
// The same hearings written as the page's JSON array straight from the rows;
// `without_cancelled` leaves the cancelled ones out.
Status write_hearings(db::Connection& conn, const HearingListInput& filters, JsonText& out,
                      bool without_cancelled = false);
// The days on which the same hearings fall, each once and in date order, as the
// page's JSON array of dates: what a view needs to count the days it does not
// draw without reading their hearings.
Status write_hearing_dates(db::Connection& conn, const HearingListInput& filters, JsonText& out);
std::string select_hearing_dates_sql(const HearingListInput& filters);
// The statement select_hearings runs for these filters: one fixed condition per
// present filter, so the indexes on (case_id, hearing_date) and (hearing_date,
// status) serve the case page, the agenda and the dashboard.
std::string select_hearings_sql(const HearingListInput& filters);
// Inserts a new row; its status is always SCHEDULED and updated_at = created_at.
Status insert_hearing(db::Connection& conn, const HearingRecord& record);
// Changes the editable columns; HEARING_NOT_FOUND when no row changed.
Status update_hearing(db::Connection& conn, const HearingRecord& record);
// Records the decision of a SCHEDULED hearing; HEARING_NOT_FOUND when the row is
// gone or no longer scheduled, so a second decision never overwrites the first.
Status complete_hearing(db::Connection& conn, std::string_view id, const std::optional<std::string>& decision_text,
                        std::string_view now);
// Deletes one row; HEARING_NOT_FOUND when there was none.
Status delete_hearing_row(db::Connection& conn, std::string_view id);

}  // namespace tavrilo
