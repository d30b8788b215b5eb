/*
 * Writes a search hit as JSON using search_hit_fields().
 */
#include "commands/search/search_records.h"

#include "db/record_fields.h"

namespace tavrilo {

void write_json(JsonText& out, const SearchHit& hit) { write_record(out, search_hit_fields(), hit); }

}  // namespace tavrilo
