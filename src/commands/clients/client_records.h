// The client commands' input records and the JSON of their results.
#pragma once

#include "commands/args.h"
#include "services/client_service.h"

namespace tavrilo::commands {

extern const RecordLayout<ClientCreateInput> kClientCreateInputLayout;
extern const RecordLayout<ClientUpdateInput> kClientUpdateInputLayout;
extern const RecordLayout<ClientListInput> kClientListInputLayout;

ojson to_json(const ClientDetail& client);
ojson to_json(const ClientListItem& item);

}  // namespace tavrilo::commands
