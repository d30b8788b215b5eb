// The power-of-attorney commands' input records (read from the page's "input")
// and the JSON of their results, keys in the order the page relies on.
#pragma once

#include "base/json_text.h"
#include "commands/args.h"
#include "db/record_fields.h"
#include "services/power_of_attorney_service.h"

namespace tavrilo::commands {

extern const RecordLayout<PowerOfAttorneyLawyerInput> kPowerOfAttorneyLawyerInputLayout;
extern const RecordLayout<PowerOfAttorneyInput> kPowerOfAttorneyInputLayout;
extern const RecordLayout<PowerOfAttorneyListInput> kPowerOfAttorneyListInputLayout;

}  // namespace tavrilo::commands

namespace tavrilo {

// A power of attorney with its clients, lawyers and case ids as the page receives it.
void write_json(JsonText& out, const PowerOfAttorneyDetail& detail);
// Its description is the repository's (repositories/power_of_attorney_repository.h), read from its rows.

}  // namespace tavrilo
