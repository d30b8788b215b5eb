// The client commands' input records and the JSON of their results.
#pragma once

#include "base/json_text.h"
#include "commands/args.h"
#include "db/record_fields.h"
#include "services/client_service.h"

namespace tavrilo::commands {

extern const RecordLayout<ClientCreateInput> kClientCreateInputLayout;
extern const RecordLayout<ClientUpdateInput> kClientUpdateInputLayout;
extern const RecordLayout<ClientListInput> kClientListInputLayout;


}  // namespace tavrilo::commands

namespace tavrilo {

// A client as the page receives it (its description: client_detail_fields()).
void write_json(JsonText& out, const ClientDetail& client);

}  // namespace tavrilo
