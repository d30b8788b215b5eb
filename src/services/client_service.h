// The work of the client commands: create (with the probable-duplicate check and
// its confirmation), update (re-indexing every entry that names the client),
// read, list, archive and restore.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/app.h"
#include "base/result.h"
#include "repositories/client_repository.h"

namespace tavrilo {

struct ClientCreateInput : ClientFields {
  bool confirm_duplicate = false;
};

struct ClientUpdateInput : ClientFields {
  std::string id;
};

struct ClientListInput {
  std::optional<std::string> query;
  bool include_archived = false;
};

// CLIENT_PROBABLE_DUPLICATE carries the candidates, as the page receives them.
ojson duplicates_to_json(const std::vector<ClientDuplicateCandidate>& candidates);

Result<ClientDetail> client_create(const App& app, const ClientCreateInput& input);
Result<ClientDetail> client_update(const App& app, const ClientUpdateInput& input);
Result<ClientDetail> client_get(const App& app, const std::string& id);
Result<JsonText> client_list(const App& app, const ClientListInput& input);
Result<ClientDetail> set_client_archived(const App& app, const std::string& id, bool archive);

}  // namespace tavrilo
