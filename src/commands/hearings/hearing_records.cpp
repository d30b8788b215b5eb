/*
 * Decodes hearing inputs through static record specs and builds the answers as ojson values in
 * memory. The to_json overloads build on each other: the list and the decision result both go
 * through the single-hearing overload, so a key added there appears in all three.
 */
#include "commands/hearings/hearing_records.h"

#include "commands/json_fields.h"

namespace tavrilo::commands {

// Built once on the first call; the decision spec below reuses it for its nested hearing.
const RecordSpec<HearingInput>& hearing_input_layout() {
  static const RecordSpec<HearingInput> layout{
      "HearingInput",
      {
          field::optional_text("id", &HearingInput::id),
          field::text("caseId", &HearingInput::case_id),
          field::text("hearingDate", &HearingInput::hearing_date),
          field::optional_text("hearingTime", &HearingInput::hearing_time),
          field::optional_text("hearingType", &HearingInput::hearing_type),
          field::optional_text("location", &HearingInput::location),
          field::optional_text("circuitName", &HearingInput::circuit_name),
          field::optional_text("requiredDocuments", &HearingInput::required_documents),
          field::optional_text("notes", &HearingInput::notes),
      }};
  return layout;
}

// Each filter is optional. The dates and the status are read as plain text, and neither their
// order nor their values are compared here.
const RecordSpec<HearingListInput>& hearing_list_input_layout() {
  static const RecordSpec<HearingListInput> layout{
      "HearingListInput",
      {
          field::optional_text("caseId", &HearingListInput::case_id),
          field::optional_text("fromDate", &HearingListInput::from_date),
          field::optional_text("toDate", &HearingListInput::to_date),
          field::optional_text("status", &HearingListInput::status),
      }};
  return layout;
}

const RecordSpec<HearingDecisionInput>& hearing_decision_input_layout() {
  // The lambda asks for the hearing spec only when a follow-up is decoded, so building this spec
  // does not build the other.
  static const RecordSpec<HearingDecisionInput> layout{
      "HearingDecisionInput",
      {
          field::text("id", &HearingDecisionInput::id),
          field::optional_text("decisionText", &HearingDecisionInput::decision_text),
          // The follow-up is read by the same rules as a top-level hearing input.
          field::optional("nextHearing", &HearingDecisionInput::next_hearing,
                          [](const ojson& v) { return decode_record(hearing_input_layout(), v); }),
      }};
  return layout;
}

// Every key is assigned whether or not its member holds a value, so the page sees the same set for
// each hearing. Members that may be absent go through optional_json; the others are copied
// directly.
ojson to_json(const HearingRecord& h) {
  ojson o = ojson::object();
  o["id"] = h.id;
  o["caseId"] = h.case_id;
  o["previousHearingId"] = optional_json(h.previous_hearing_id);
  o["hearingDate"] = h.hearing_date;
  o["hearingTime"] = optional_json(h.hearing_time);
  o["hearingType"] = optional_json(h.hearing_type);
  o["location"] = optional_json(h.location);
  o["circuitName"] = optional_json(h.circuit_name);
  o["requiredDocuments"] = optional_json(h.required_documents);
  o["notes"] = optional_json(h.notes);
  o["decisionText"] = optional_json(h.decision_text);
  o["status"] = h.status;
  o["completedAt"] = optional_json(h.completed_at);
  o["createdAt"] = h.created_at;
  o["updatedAt"] = h.updated_at;
  return o;
}

ojson to_json(const std::vector<HearingRecord>& hearings) {
  // to_json is overloaded, so its bare name could not be deduced as a template argument; the
  // lambda settles on the single-hearing version.
  return json_array_of(hearings, [](const HearingRecord& h) { return to_json(h); });
}

ojson to_json(const HearingDecisionResult& result) {
  ojson o = ojson::object();
  o["hearing"] = to_json(result.hearing);
  // The result is dereferenced only when a next hearing exists. Wrapping nullptr in ojson gives
  // both branches one type and keeps the key present as null.
  o["nextHearing"] = result.next_hearing ? to_json(*result.next_hearing) : ojson(nullptr);
  return o;
}

}  // namespace tavrilo::commands
