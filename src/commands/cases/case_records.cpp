/*
 * Builds the tables by which the case commands' JSON input is decoded, and writes case results
 * through the repository's field lists. Each table entry ties a key to a member, and its place in
 * the table is also its place in the array form, so reordering entries changes what an array
 * means. Templates keep the create and update records, and the two opponent records, in step.
 */
#include "commands/cases/case_records.h"

#include "db/record_fields.h"

#include "commands/record_support.h"

namespace tavrilo::commands {
namespace {

// The fourteen fields a case is written with, in their array-form order; the
// update record has its id in front of them.
template <class R>
std::vector<FieldLayout<R>> case_fields() {
  // R has to offer members of these names, so a field added here must be added to both the create
  // and the update record. The degree may be absent while the status may not; both are held to
  // their lists when given.
  return {
      field::text<R>("internalNumber", &R::internal_number),
      field::optional_text<R>("officialNumber", &R::official_number),
      field::optional<R, std::int64_t>("officialYear", &R::official_year, decode::i64),
      field::optional<R, std::int64_t>("judicialYear", &R::judicial_year, decode::i64),
      field::optional_text<R>("caseType", &R::case_type),
      field::one_of(field::optional_text<R>("litigationDegree", &R::litigation_degree), kLitigationDegreeList),
      field::optional_text<R>("courtName", &R::court_name),
      field::optional_text<R>("circuitName", &R::circuit_name),
      field::one_of(field::text<R>("status", &R::status), kCaseStatusList),
      field::optional_text<R>("filedOn", &R::filed_on),
      field::optional_text<R>("closedOn", &R::closed_on),
      field::optional_text<R>("subject", &R::subject),
      field::optional_text<R>("notes", &R::notes),
      field::record_list<R, CaseClientInput>("clients", &R::clients, kCaseClientInputLayout),
  };
}

std::vector<FieldLayout<CaseUpdateInput>> case_update_fields() {
  auto fields = case_fields<CaseUpdateInput>();
  // Putting the id in front shifts the rest by one: internalNumber moves from position 0 to 1, and
  // clients from 13 to 14.
  fields.insert(fields.begin(), field::text<CaseUpdateInput>("id", &CaseUpdateInput::id));
  return fields;
}

// The id (of the case, or of the opponent), then the opponent's own fields.
template <class R>
RecordLayout<R> opponent_layout(std::string_view name, std::string_view id_key, std::string R::*id) {
  // The id's key and member come from the caller because the two records differ there; the six
  // fields after it are the same for both. Apart from the id, the full name alone is required.
  return {name,
          {
              field::text<R>(id_key, id),
              field::text<R>("fullName", &R::full_name),
              field::optional_text<R>("legalCapacity", &R::legal_capacity),
              field::optional_text<R>("lawyerName", &R::lawyer_name),
              field::optional_text<R>("phone", &R::phone),
              field::optional_text<R>("address", &R::address),
              field::optional_text<R>("notes", &R::notes),
          }};
}

}  // namespace

// Stays above the layouts that refer to it: objects at namespace scope in one file are initialised
// in the order of their definitions, so this one is built before their record_list entries are
// made.
const RecordLayout<CaseClientInput> kCaseClientInputLayout{
    "CaseClientInput",
    {
        field::text("clientId", &CaseClientInput::client_id),
        field::optional_text("legalCapacity", &CaseClientInput::legal_capacity),
        field::optional_text("notes", &CaseClientInput::notes),
    }};

const RecordLayout<CaseCreateInput> kCaseCreateInputLayout{"CaseCreateInput", case_fields<CaseCreateInput>()};
const RecordLayout<CaseUpdateInput> kCaseUpdateInputLayout{"CaseUpdateInput", case_update_fields()};

const RecordLayout<CaseSetClientsInput> kCaseSetClientsInputLayout{
    "CaseSetClientsInput",
    {
        field::text("caseId", &CaseSetClientsInput::case_id),
        field::record_list("clients", &CaseSetClientsInput::clients, kCaseClientInputLayout),
    }};

// Three elements suffice in the array form: includeArchived defaults to false.
const RecordLayout<CaseListInput> kCaseListInputLayout{
    "CaseListInput",
    {
        field::optional_text("query", &CaseListInput::query),
        field::one_of(field::optional_text("status", &CaseListInput::status), kCaseStatusList),
        field::optional_text("clientId", &CaseListInput::client_id),
        field::with_default(field::boolean("includeArchived", &CaseListInput::include_archived),
                            &CaseListInput::include_archived, false),
    }};

// Here the leading id is the case that gets the opponent; in the update layout below it is the
// opponent itself.
const RecordLayout<CaseOpponentInput> kCaseOpponentInputLayout =
    opponent_layout<CaseOpponentInput>("CaseOpponentInput", "caseId", &CaseOpponentInput::case_id);
const RecordLayout<CaseOpponentUpdateInput> kCaseOpponentUpdateInputLayout =
    opponent_layout<CaseOpponentUpdateInput>("CaseOpponentUpdateInput", "id", &CaseOpponentUpdateInput::id);

}  // namespace tavrilo::commands

namespace tavrilo {

// Lives in tavrilo, not in commands, so that argument-dependent lookup can find it for types of
// that namespace.
void write_json(JsonText& out, const CaseOpponent& opponent) { write_record(out, case_opponent_fields(), opponent); }

void write_json(JsonText& out, const CaseDetail& detail) { write_record(out, case_detail_fields(), detail); }

}  // namespace tavrilo
