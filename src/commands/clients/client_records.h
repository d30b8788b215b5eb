// The client commands' input records and the JSON of their results.
#pragma once

#include "app/args.h"
#include "services/client_service.h"

namespace tavrilo::commands {

extern const RecordSpec<ClientCreateInput> kClientCreateInputSpec;
extern const RecordSpec<ClientUpdateInput> kClientUpdateInputSpec;
extern const RecordSpec<ClientListInput> kClientListInputSpec;

ojson to_json(const ClientDetail& client);
ojson to_json(const ClientListItem& item);

}  // namespace tavrilo::commands
