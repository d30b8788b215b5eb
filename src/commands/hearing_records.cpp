/*
 * Decodes the three hearing inputs and writes hearings directly into the answer's JSON text.
 * Nesting reuses the single-record code both ways: a decision's layout refers to the hearing
 * layout, and its writer calls the hearing writer for each hearing it holds.
 */
#include "commands/hearing_records.h"

namespace tavrilo::commands {

const RecordLayout<HearingInput>& hearing_input_layout() {
  using HI = HearingInput;
  // `<HI>` marks the members inherited from a base, whose pointers would otherwise deduce the base
  // as the record type.
  static const RecordLayout<HearingInput> layout{
      "HearingInput",
      {
          field::optional_text("id", &HI::id),
          field::text<HI>("caseId", &HI::case_id),
          field::text<HI>("hearingDate", &HI::hearing_date),
          field::optional_text<HI>("hearingTime", &HI::hearing_time),
          field::optional_text<HI>("hearingType", &HI::hearing_type),
          field::optional_text<HI>("location", &HI::location),
          field::optional_text<HI>("circuitName", &HI::circuit_name),
          field::optional_text<HI>("requiredDocuments", &HI::required_documents),
          field::optional_text<HI>("notes", &HI::notes),
      }};
  return layout;
}

const RecordLayout<HearingListInput>& hearing_list_input_layout() {
  // A status may be absent, but one that is given must be in kHearingStatusList.
  static const RecordLayout<HearingListInput> layout{
      "HearingListInput",
      {
          field::optional_text("caseId", &HearingListInput::case_id),
          field::optional_text("fromDate", &HearingListInput::from_date),
          field::optional_text("toDate", &HearingListInput::to_date),
          field::one_of(field::optional_text("status", &HearingListInput::status), kHearingStatusList),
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
          field::optional_record("nextHearing", &HearingDecisionInput::next_hearing, hearing_input_layout),
      }};
  return layout;
}

}  // namespace tavrilo::commands

namespace tavrilo {

void write_json(JsonText& out, const HearingRecord& hearing) { write_record(out, hearing_fields(), hearing); }

// The array is static because the returned span only points at it.
std::span<const AnswerPart> hearing_decision_parts() {
  static constexpr AnswerPart kParts[] = {
      {"hearing", FieldKind::Record, "HearingRecord"},
      {"nextHearing", FieldKind::OptionalRecord, "HearingRecord"},
  };
  return kParts;
}

// Keys are taken from hearing_decision_parts by position, so the order there must stay hearing
// first, then nextHearing. A decision without a follow-up gives
// {"hearing":{...},"nextHearing":null}.
void write_json(JsonText& out, const HearingDecisionResult& result) {
  const auto parts = hearing_decision_parts();
  out.begin_object();
  out.key(parts[0].key);
  write_json(out, result.hearing);
  out.key(parts[1].key);
  if (result.next_hearing) {
    write_json(out, *result.next_hearing);
  } else {
    // The key is already written, so a value has to follow it for the JSON to be valid.
    out.null();
  }
  out.end_object();
}

}  // namespace tavrilo
