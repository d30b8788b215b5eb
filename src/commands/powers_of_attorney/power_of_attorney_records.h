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

ojson to_json(const PowerOfAttorneyDetail& detail);

}  // namespace tavrilo::commands

namespace tavrilo {

// A power of attorney list's row as the page receives it, and its description.
void write_json(JsonText& out, const PowerOfAttorneyListItem& item);
RecordFields<PowerOfAttorneyListItem> power_of_attorney_list_item_fields();

}  // namespace tavrilo
