#include "commands/clients/client_records.h"

#include "commands/record_support.h"

namespace tavrilo::commands {
namespace {

// The fields after the id, shared by the create and update records.
template <class R>
std::vector<FieldLayout<R>> client_fields() {
  return {
      field::text<R>("internalNumber", &R::internal_number),
      field::text<R>("fullName", &R::full_name),
      field::optional_text<R>("nationalId", &R::national_id),
      field::optional_text<R>("primaryPhone", &R::primary_phone),
      field::optional_text<R>("email", &R::email),
      field::optional_text<R>("address", &R::address),
      field::optional_text<R>("notes", &R::notes),
  };
}

std::vector<FieldLayout<ClientCreateInput>> create_fields() {
  auto fields = client_fields<ClientCreateInput>();
  // Seven elements suffice in the array form: the confirmation defaults to false.
  fields.push_back(field::with_default(field::boolean("confirmDuplicate", &ClientCreateInput::confirm_duplicate),
                                       &ClientCreateInput::confirm_duplicate, false));
  return fields;
}

std::vector<FieldLayout<ClientUpdateInput>> update_fields() {
  auto fields = client_fields<ClientUpdateInput>();
  fields.insert(fields.begin(), field::text("id", &ClientUpdateInput::id));
  return fields;
}

}  // namespace

const RecordLayout<ClientCreateInput> kClientCreateInputLayout{"ClientCreateInput", create_fields()};
const RecordLayout<ClientUpdateInput> kClientUpdateInputLayout{"ClientUpdateInput", update_fields()};
const RecordLayout<ClientListInput> kClientListInputLayout{
    "ClientListInput",
    {
        field::optional_text("query", &ClientListInput::query),
        field::with_default(field::boolean("includeArchived", &ClientListInput::include_archived),
                            &ClientListInput::include_archived, false),
    }};

ojson to_json(const ClientDetail& c) {
  ojson o = ojson::object();
  o["id"] = c.id;
  o["internalNumber"] = c.internal_number;
  o["fullName"] = c.full_name;
  o["nationalId"] = json_or_null(c.national_id);
  o["primaryPhone"] = json_or_null(c.primary_phone);
  o["email"] = json_or_null(c.email);
  o["address"] = json_or_null(c.address);
  o["notes"] = json_or_null(c.notes);
  o["archivedAt"] = json_or_null(c.archived_at);
  o["createdAt"] = c.created_at;
  o["updatedAt"] = c.updated_at;
  return o;
}

ojson to_json(const ClientListItem& c) {
  ojson o = ojson::object();
  o["id"] = c.id;
  o["internalNumber"] = c.internal_number;
  o["fullName"] = c.full_name;
  o["primaryPhone"] = json_or_null(c.primary_phone);
  o["archivedAt"] = json_or_null(c.archived_at);
  return o;
}

}  // namespace tavrilo::commands
