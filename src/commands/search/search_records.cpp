#include "commands/search/search_records.h"

#include "db/record_fields.h"

namespace tavrilo {
namespace {

constexpr RecordField<SearchHit> kSearchHitFields[] = {
    {"entityType", -1, &SearchHit::entity_type, &kSearchEntityTypeList},
    {"entityId", -1, &SearchHit::entity_id},
    {"title", -1, &SearchHit::title},
    {"subtitle", -1, &SearchHit::subtitle},
};

}  // namespace

RecordFields<SearchHit> search_hit_fields() { return kSearchHitFields; }

void write_json(JsonText& out, const SearchHit& hit) { write_record<SearchHit>(out, kSearchHitFields, hit); }

}  // namespace tavrilo
