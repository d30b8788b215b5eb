#include "commands/cases/case_records.h"

#include "db/record_fields.h"

#include "commands/record_support.h"

namespace tavrilo::commands {
namespace {

// The fourteen fields a case is written with, in their array-form order; the
// update record has its id in front of them.
template <class R>
std::vector<FieldLayout<R>> case_fields() {
  return {
      field::text<R>("internalNumber", &R::internal_number),
      field::optional_text<R>("officialNumber", &R::official_number),
      field::optional<R, std::int64_t>("officialYear", &R::official_year, decode::i64),
      field::optional<R, std::int64_t>("judicialYear", &R::judicial_year, decode::i64),
      field::optional_text<R>("caseType", &R::case_type),
      field::optional_text<R>("litigationDegree", &R::litigation_degree),
      field::optional_text<R>("courtName", &R::court_name),
      field::optional_text<R>("circuitName", &R::circuit_name),
      field::text<R>("status", &R::status),
      field::optional_text<R>("filedOn", &R::filed_on),
      field::optional_text<R>("closedOn", &R::closed_on),
      field::optional_text<R>("subject", &R::subject),
      field::optional_text<R>("notes", &R::notes),
      field::record_list<R, CaseClientInput>("clients", &R::clients, kCaseClientInputLayout),
  };
}

std::vector<FieldLayout<CaseUpdateInput>> case_update_fields() {
  auto fields = case_fields<CaseUpdateInput>();
  fields.insert(fields.begin(), field::text<CaseUpdateInput>("id", &CaseUpdateInput::id));
  return fields;
}

// The id (of the case, or of the opponent), then the opponent's own fields.
template <class R>
RecordLayout<R> opponent_layout(std::string_view name, std::string_view id_key, std::string R::*id) {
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
        field::optional_text("status", &CaseListInput::status),
        field::optional_text("clientId", &CaseListInput::client_id),
        field::with_default(field::boolean("includeArchived", &CaseListInput::include_archived),
                            &CaseListInput::include_archived, false),
    }};

const RecordLayout<CaseOpponentInput> kCaseOpponentInputLayout =
    opponent_layout<CaseOpponentInput>("CaseOpponentInput", "caseId", &CaseOpponentInput::case_id);
const RecordLayout<CaseOpponentUpdateInput> kCaseOpponentUpdateInputLayout =
    opponent_layout<CaseOpponentUpdateInput>("CaseOpponentUpdateInput", "id", &CaseOpponentUpdateInput::id);

ojson to_json(const PowerOfAttorneyRef& p) {
  ojson o = ojson::object();
  o["id"] = p.id;
  o["internalSequence"] = p.internal_sequence;
  o["officialNumber"] = json_or_null(p.official_number);
  o["issueYear"] = json_or_null(p.issue_year);
  o["archived"] = p.archived;
  return o;
}

ojson to_json(const CaseClientEntry& e) {
  ojson o = ojson::object();
  o["clientId"] = e.client_id;
  o["fullName"] = e.full_name;
  o["internalNumber"] = e.internal_number;
  o["legalCapacity"] = json_or_null(e.legal_capacity);
  o["powerOfAttorneyId"] = json_or_null(e.power_of_attorney_id);
  o["powerOfAttorney"] = e.power_of_attorney ? to_json(*e.power_of_attorney) : ojson(nullptr);
  o["notes"] = json_or_null(e.notes);
  return o;
}

ojson to_json(const CaseOpponent& p) {
  ojson o = ojson::object();
  o["id"] = p.id;
  o["caseId"] = p.case_id;
  o["fullName"] = p.full_name;
  o["legalCapacity"] = json_or_null(p.legal_capacity);
  o["lawyerName"] = json_or_null(p.lawyer_name);
  o["phone"] = json_or_null(p.phone);
  o["address"] = json_or_null(p.address);
  o["notes"] = json_or_null(p.notes);
  return o;
}

ojson to_json(const CaseDetail& d) {
  ojson o = ojson::object();
  o["id"] = d.id;
  o["internalNumber"] = d.internal_number;
  o["officialNumber"] = json_or_null(d.official_number);
  o["officialYear"] = json_or_null(d.official_year);
  o["judicialYear"] = json_or_null(d.judicial_year);
  o["caseType"] = json_or_null(d.case_type);
  o["litigationDegree"] = json_or_null(d.litigation_degree);
  o["courtName"] = json_or_null(d.court_name);
  o["circuitName"] = json_or_null(d.circuit_name);
  o["status"] = d.status;
  o["filedOn"] = json_or_null(d.filed_on);
  o["closedOn"] = json_or_null(d.closed_on);
  o["subject"] = json_or_null(d.subject);
  o["notes"] = json_or_null(d.notes);
  o["archivedAt"] = json_or_null(d.archived_at);
  o["createdAt"] = d.created_at;
  o["updatedAt"] = d.updated_at;
  o["clients"] = json_array_of(d.clients, [](const CaseClientEntry& e) { return to_json(e); });
  o["opponents"] = json_array_of(d.opponents, [](const CaseOpponent& p) { return to_json(p); });
  return o;
}

}  // namespace tavrilo::commands
