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

}  // namespace tavrilo::commands

namespace tavrilo {
namespace {

using PoaClientRow = PowerOfAttorneyClientRef;
constexpr RecordField<PoaClientRow> kPowerOfAttorneyClientFields[] = {
    {"id", -1, &PoaClientRow::id},
    {"fullName", -1, &PoaClientRow::full_name},
    {"internalNumber", -1, &PoaClientRow::internal_number},
};

using PoaLawyerRow = PowerOfAttorneyLawyer;
constexpr RecordField<PoaLawyerRow> kPowerOfAttorneyLawyerFields[] = {
    {"id", -1, &PoaLawyerRow::id},
    {"fullName", -1, &PoaLawyerRow::full_name},
    {"barNumber", -1, &PoaLawyerRow::bar_number},
    {"notes", -1, &PoaLawyerRow::notes},
};

using PoaRow = PowerOfAttorneyDetail;
// A power of attorney's own fields, then its clients, lawyers and case ids.
constexpr RecordField<PoaRow> kPowerOfAttorneyDetailFields[] = {
    {"id", -1, &PoaRow::id},
    {"internalSequence", -1, static_cast<std::string PoaRow::*>(&PoaRow::internal_sequence)},
    {"officialNumber", -1, static_cast<std::optional<std::string> PoaRow::*>(&PoaRow::official_number)},
    {"issueYear", -1, static_cast<std::optional<std::int64_t> PoaRow::*>(&PoaRow::issue_year)},
    {"issueDate", -1, static_cast<std::optional<std::string> PoaRow::*>(&PoaRow::issue_date)},
    {"notaryOffice", -1, static_cast<std::optional<std::string> PoaRow::*>(&PoaRow::notary_office)},
    {"notes", -1, static_cast<std::optional<std::string> PoaRow::*>(&PoaRow::notes)},
    {"archivedAt", -1, &PoaRow::archived_at},
    {"createdAt", -1, &PoaRow::created_at},
    {"updatedAt", -1, &PoaRow::updated_at},
    {"clients", -1, nested<&PoaRow::clients, kPowerOfAttorneyClientFields>("PowerOfAttorneyClientRef")},
    {"lawyers", -1, nested<&PoaRow::lawyers, kPowerOfAttorneyLawyerFields>("PowerOfAttorneyLawyer")},
    {"caseIds", -1, &PoaRow::case_ids},
};

}  // namespace

RecordFields<PowerOfAttorneyDetail> power_of_attorney_detail_fields() { return kPowerOfAttorneyDetailFields; }
RecordFields<PowerOfAttorneyClientRef> power_of_attorney_client_ref_fields() { return kPowerOfAttorneyClientFields; }
RecordFields<PowerOfAttorneyLawyer> power_of_attorney_lawyer_fields() { return kPowerOfAttorneyLawyerFields; }

void write_json(JsonText& out, const PowerOfAttorneyDetail& detail) {
  write_record<PoaRow>(out, kPowerOfAttorneyDetailFields, detail);
}

}  // namespace tavrilo
