// The work of the power-of-attorney commands: one save that creates or updates
// (chosen by the presence of the id alone), read, list, archive and restore.
// Each opens its own connection with the session's key; every write runs in one
// transaction together with the record's search entry and returns the record
// read back inside it, so a failure leaves nothing written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/app.h"
#include "base/result.h"
#include "repositories/power_of_attorney_repository.h"

namespace tavrilo {

// A lawyer as the page sends it: with the id of a stored lawyer, or none for a new one.
struct PowerOfAttorneyLawyerInput {
  std::optional<std::string> id;
  std::string full_name;
  std::optional<std::string> bar_number;
  std::optional<std::string> notes;
};

struct PowerOfAttorneyInput : PowerOfAttorneyFields {
  std::optional<std::string> id;
  std::vector<std::string> client_ids;
  std::vector<PowerOfAttorneyLawyerInput> lawyers;
};

using PowerOfAttorneyListInput = PowerOfAttorneyListFilter;

// The content rules of a save, on numbers whose digits are already folded.
Status validate_power_of_attorney_input(const PowerOfAttorneyInput& input);

Result<PowerOfAttorneyDetail> save_power_of_attorney(const App& app, PowerOfAttorneyInput input);
Result<PowerOfAttorneyDetail> get_power_of_attorney(const App& app, const std::string& id);
Result<JsonText> list_powers_of_attorney(const App& app, const PowerOfAttorneyListInput& input);
Result<PowerOfAttorneyDetail> set_power_of_attorney_archived(const App& app, const std::string& id, bool archive);

}  // namespace tavrilo
