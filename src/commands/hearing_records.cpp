#include "commands/hearing_records.h"

#include "commands/json_fields.h"

namespace tavrilo::commands {

const RecordLayout<HearingInput>& hearing_input_layout() {
  static const RecordLayout<HearingInput> layout{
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

const RecordLayout<HearingListInput>& hearing_list_input_layout() {
  static const RecordLayout<HearingListInput> layout{
      "HearingListInput",
      {
          field::optional_text("caseId", &HearingListInput::case_id),
          field::optional_text("fromDate", &HearingListInput::from_date),
          field::optional_text("toDate", &HearingListInput::to_date),
          field::optional_text("status", &HearingListInput::status),
      }};
  return layout;
}

const RecordLayout<HearingDecisionInput>& hearing_decision_input_layout() {
  static const RecordLayout<HearingDecisionInput> layout{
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

ojson to_json(HearingRecord h) {
  return JsonRecord(15)
      .add("id", std::move(h.id))
      .add("caseId", std::move(h.case_id))
      .add("previousHearingId", optional_json(std::move(h.previous_hearing_id)))
      .add("hearingDate", std::move(h.hearing_date))
      .add("hearingTime", optional_json(std::move(h.hearing_time)))
      .add("hearingType", optional_json(std::move(h.hearing_type)))
      .add("location", optional_json(std::move(h.location)))
      .add("circuitName", optional_json(std::move(h.circuit_name)))
      .add("requiredDocuments", optional_json(std::move(h.required_documents)))
      .add("notes", optional_json(std::move(h.notes)))
      .add("decisionText", optional_json(std::move(h.decision_text)))
      .add("status", std::move(h.status))
      .add("completedAt", optional_json(std::move(h.completed_at)))
      .add("createdAt", std::move(h.created_at))
      .add("updatedAt", std::move(h.updated_at))
      .take();
}

ojson to_json(std::vector<HearingRecord> hearings) {
  return json_array_of(std::move(hearings), [](HearingRecord&& h) { return to_json(std::move(h)); });
}

ojson to_json(HearingDecisionResult result) {
  return JsonRecord(2)
      .add("hearing", to_json(std::move(result.hearing)))
      .add("nextHearing", result.next_hearing ? to_json(std::move(*result.next_hearing)) : ojson(nullptr))
      .take();
}

}  // namespace tavrilo::commands
