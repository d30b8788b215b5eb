// The work of the case commands: create and update with the client list, read
// and list, replace the clients, archive and restore, and the opponents. Each
// opens its own connection with the session's key, writes in one transaction
// together with the case's search entry, and returns what it read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app.h"
#include "base/result.h"
#include "repositories/case_repository.h"

namespace tavrilo {

struct CaseCreateInput : CaseFields {
  std::vector<CaseClientInput> clients;
};

struct CaseUpdateInput : CaseCreateInput {
  std::string id;
};

struct CaseSetClientsInput {
  std::string case_id;
  std::vector<CaseClientInput> clients;
};

using CaseListInput = CaseListFilter;

struct CaseOpponentInput : CaseOpponentFields {
  std::string case_id;
};

struct CaseOpponentUpdateInput : CaseOpponentFields {
  std::string id;
};

// True when the text is absent, or exactly "YYYY-MM-DD" naming a real calendar day.
bool is_valid_optional_date(const std::optional<std::string>& text);
// The content rules of a case's fields (on numbers whose digits are already folded).
Status validate_case_input(const CaseCreateInput& input);

Result<CaseDetail> case_create(const App& app, CaseCreateInput input);
Result<CaseDetail> case_update(const App& app, CaseUpdateInput input);
Result<CaseDetail> case_get(const App& app, const std::string& id);
Result<JsonText> case_list(const App& app, const CaseListInput& input);
Result<CaseDetail> case_set_clients(const App& app, const CaseSetClientsInput& input);
Result<CaseDetail> set_case_archived(const App& app, const std::string& id, bool archive);
Result<CaseOpponent> case_add_opponent(const App& app, const CaseOpponentInput& input);
Result<CaseOpponent> case_update_opponent(const App& app, const CaseOpponentUpdateInput& input);
Status case_remove_opponent(const App& app, const std::string& opponent_id);

}  // namespace tavrilo
