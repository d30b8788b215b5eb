// The JSON of the search's results, keys in the order the page relies on.
#pragma once

#include "base/json_text.h"
#include "db/record_fields.h"
#include "repositories/search_repository.h"

namespace tavrilo {

// One hit of the global search as the page receives it.
// Its description is the repository's (repositories/search_repository.h), read from its rows.
void write_json(JsonText& out, const SearchHit& hit);

}  // namespace tavrilo
