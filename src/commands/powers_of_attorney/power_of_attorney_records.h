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
// Its fields as the page receives them (its clients and lawyers nested), and
// those of a client and a lawyer in it.
RecordFields<PowerOfAttorneyDetail> power_of_attorney_detail_fields();
RecordFields<PowerOfAttorneyClientRef> power_of_attorney_client_ref_fields();
RecordFields<PowerOfAttorneyLawyer> power_of_attorney_lawyer_fields();

}  // namespace tavrilo
