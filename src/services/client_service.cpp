#include "services/client_service.h"

#include "db/database.h"
#include "db/record_fields.h"
#include "db/text_fold.h"
#include "services/indexed_record_write.h"
#include "services/search_service.h"
#include "services/session_database.h"
#include "base/secret.h"

namespace tavrilo {
namespace {

std::optional<std::string> folded(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  return db::fold_arabic_digits(*v);
}

// Folds the digits of the number, the national id and the phone, trims the
// number and the name (both must remain), and keeps the other texts as sent.
Result<ClientValues> prepare_values(std::string id, const ClientFields& in) {
  auto number = db::normalize_optional_text(db::fold_arabic_digits(in.internal_number));
  auto name = db::normalize_optional_text(in.full_name);
  if (!number || !name) return ErrorKind::Validation;
  ClientValues v;
  static_cast<ClientFields&>(v) = in;
  v.id = std::move(id);
  v.internal_number = std::move(*number);
  v.full_name = std::move(*name);
  v.national_id = folded(in.national_id);
  v.primary_phone = folded(in.primary_phone);
  v.normalized_phone = phone_key(v.primary_phone);
  return v;
}

// The client as it now stands, its own search entry written from it.
Result<ClientDetail> indexed_client(db::Connection& conn, std::string_view id, const std::string& now) {
  QX_ASSIGN(ClientDetail detail, find_client(conn, id));
  QX_TRY(index_client(conn, detail, now));
  return detail;
}

// The same, with every entry that names the client: a new name must reach each
// case and power of attorney that lists it.
Result<ClientDetail> indexed_client_and_dependents(db::Connection& conn, std::string_view id, const std::string& now) {
  QX_ASSIGN(ClientDetail detail, find_client(conn, id));
  QX_TRY(reindex_client_and_dependents(conn, detail, now));
  return detail;
}

}  // namespace

ojson duplicates_to_json(const std::vector<ClientDuplicateCandidate>& candidates) {
  // Written by the candidate's description, then held as the error's details.
  JsonText text;
  text.begin_array();
  for (const auto& c : candidates) write_record(text, client_duplicate_candidate_fields(), c);
  text.end_array();
  if (text.error()) return ojson::array();
  return ojson::parse(text.take());
}

Result<ClientDetail> client_create(const App& app, const ClientCreateInput& in) {
  QX_ASSIGN(ClientValues values, prepare_values(new_uuid_v4(), in));
  return with_vault_database(app, [&](db::Connection& conn) -> Result<ClientDetail> {
    if (!in.confirm_duplicate) {
      QX_ASSIGN(auto candidates, find_duplicate_candidates(conn, values.normalized_phone, in.full_name));
      if (!candidates.empty()) return AppError::probable_duplicate(duplicates_to_json(candidates));
    }
    const std::string now = db::format_timestamp_now();
    return write_indexed(conn, values.id, now, [&] { return insert_client(conn, values, now); }, indexed_client);
  });
}

Result<ClientDetail> client_update(const App& app, const ClientUpdateInput& in) {
  QX_ASSIGN(ClientValues values, prepare_values(in.id, in));
  return with_vault_database(app, [&](db::Connection& conn) -> Result<ClientDetail> {
    const std::string now = db::format_timestamp_now();
    return write_indexed(conn, values.id, now, [&] { return update_client(conn, values, now); },
                         indexed_client_and_dependents);
  });
}

Result<ClientDetail> client_get(const App& app, const std::string& id) {
  return with_vault_database(app, [&](db::Connection& conn) -> Result<ClientDetail> {
    return find_client(conn, id);
  });
}

Result<JsonText> client_list(const App& app, const ClientListInput& input) {
  return write_on_vault_database(app, [&](db::Connection& conn, JsonText& out) {
    return write_clients(conn, input.query, input.include_archived, out);
  });
}

Result<ClientDetail> set_client_archived(const App& app, const std::string& id, bool archive) {
  return set_archived_indexed(app, id, archive, set_client_archived_row, indexed_client);
}

}  // namespace tavrilo
