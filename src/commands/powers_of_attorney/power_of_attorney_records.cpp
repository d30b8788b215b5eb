#include "commands/powers_of_attorney/power_of_attorney_records.h"

#include "db/record_fields.h"

#include "commands/record_support.h"

namespace tavrilo::commands {

// Every field is needed in the array form: four elements, a null for an absent one.
const RecordLayout<PowerOfAttorneyLawyerInput> kPowerOfAttorneyLawyerInputLayout{
    "PowerOfAttorneyLawyerInput",
    {
        field::optional_text("id", &PowerOfAttorneyLawyerInput::id),
        field::text("fullName", &PowerOfAttorneyLawyerInput::full_name),
        field::optional_text("barNumber", &PowerOfAttorneyLawyerInput::bar_number),
        field::optional_text("notes", &PowerOfAttorneyLawyerInput::notes),
    }};

// Nine elements in the array form, none left out.
const RecordLayout<PowerOfAttorneyInput> kPowerOfAttorneyInputLayout{
    "PowerOfAttorneyInput",
    {
        field::optional_text<PowerOfAttorneyInput>("id", &PowerOfAttorneyInput::id),
        field::text<PowerOfAttorneyInput>("internalSequence", &PowerOfAttorneyInput::internal_sequence),
        field::optional_text<PowerOfAttorneyInput>("officialNumber", &PowerOfAttorneyInput::official_number),
        field::optional<PowerOfAttorneyInput, std::int64_t>("issueYear", &PowerOfAttorneyInput::issue_year,
                                                            decode::i64),
        field::optional_text<PowerOfAttorneyInput>("issueDate", &PowerOfAttorneyInput::issue_date),
        field::optional_text<PowerOfAttorneyInput>("notaryOffice", &PowerOfAttorneyInput::notary_office),
        field::optional_text<PowerOfAttorneyInput>("notes", &PowerOfAttorneyInput::notes),
        field::text_list<PowerOfAttorneyInput>("clientIds", &PowerOfAttorneyInput::client_ids),
        field::record_list<PowerOfAttorneyInput, PowerOfAttorneyLawyerInput>(
            "lawyers", &PowerOfAttorneyInput::lawyers, kPowerOfAttorneyLawyerInputLayout),
    }};

// Only the query is needed in the array form: includeArchived defaults to
// false and clientId to none when the array ends before them.
const RecordLayout<PowerOfAttorneyListInput> kPowerOfAttorneyListInputLayout{
    "PowerOfAttorneyListInput",
    {
        field::optional_text("query", &PowerOfAttorneyListInput::query),
        field::with_default(field::boolean("includeArchived", &PowerOfAttorneyListInput::include_archived),
                            &PowerOfAttorneyListInput::include_archived, false),
        field::with_default(field::optional_text("clientId", &PowerOfAttorneyListInput::client_id),
                            &PowerOfAttorneyListInput::client_id, std::optional<std::string>()),
    }};

ojson to_json(const PowerOfAttorneyDetail& d) {
  ojson o = ojson::object();
  o["id"] = d.id;
  o["internalSequence"] = d.internal_sequence;
  o["officialNumber"] = json_or_null(d.official_number);
  o["issueYear"] = json_or_null(d.issue_year);
  o["issueDate"] = json_or_null(d.issue_date);
  o["notaryOffice"] = json_or_null(d.notary_office);
  o["notes"] = json_or_null(d.notes);
  o["archivedAt"] = json_or_null(d.archived_at);
  o["createdAt"] = d.created_at;
  o["updatedAt"] = d.updated_at;
  o["clients"] = json_array_of(d.clients, [](const PowerOfAttorneyClientRef& c) {
    ojson r = ojson::object();
    r["id"] = c.id;
    r["fullName"] = c.full_name;
    r["internalNumber"] = c.internal_number;
    return r;
  });
  o["lawyers"] = json_array_of(d.lawyers, [](const PowerOfAttorneyLawyer& l) {
    ojson r = ojson::object();
    r["id"] = l.id;
    r["fullName"] = l.full_name;
    r["barNumber"] = json_or_null(l.bar_number);
    r["notes"] = json_or_null(l.notes);
    return r;
  });
  o["caseIds"] = d.case_ids;
  return o;
}

}  // namespace tavrilo::commands
