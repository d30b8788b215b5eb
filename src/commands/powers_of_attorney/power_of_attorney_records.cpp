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

void write_json(JsonText& out, const PowerOfAttorneyDetail& detail) {
  write_record(out, power_of_attorney_detail_fields(), detail);
}

}  // namespace tavrilo
