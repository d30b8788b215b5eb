// The power-of-attorney commands' input records (read from the page's "input")
// and the JSON of their results, keys in the order the page relies on.
#pragma once

#include "base/json_text.h"
#include "commands/args.h"
#include "services/power_of_attorney_service.h"

namespace tavrilo::commands {

extern const RecordLayout<PowerOfAttorneyLawyerInput> kPowerOfAttorneyLawyerInputLayout;
extern const RecordLayout<PowerOfAttorneyInput> kPowerOfAttorneyInputLayout;
extern const RecordLayout<PowerOfAttorneyListInput> kPowerOfAttorneyListInputLayout;

ojson to_json(const PowerOfAttorneyDetail& detail);

}  // namespace tavrilo::commands
