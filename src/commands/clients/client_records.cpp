/*
 * Builds the tables that decode the client commands' input, and writes a client out through
 * client_detail_fields. The create and update tables start from one shared list and differ in a
 * single entry each: a trailing confirmation or a leading id. Order matters, because it is also
 * the order of the array form.
 */
#include "commands/clients/client_records.h"

#include "db/record_fields.h"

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
  // The id takes position 0 and moves the seven shared fields to 1 through 7, so internalNumber is
  // read from position 1 here but from 0 in a create.
  fields.insert(fields.begin(), field::text("id", &ClientUpdateInput::id));
  return fields;
}

}  // namespace

const RecordLayout<ClientCreateInput> kClientCreateInputLayout{"ClientCreateInput", create_fields()};
const RecordLayout<ClientUpdateInput> kClientUpdateInputLayout{"ClientUpdateInput", update_fields()};
// In the array form one element, the query, is enough, since includeArchived comes last and falls
// back to false.
const RecordLayout<ClientListInput> kClientListInputLayout{
    "ClientListInput",
    {
        field::optional_text("query", &ClientListInput::query),
        field::with_default(field::boolean("includeArchived", &ClientListInput::include_archived),
                            &ClientListInput::include_archived, false),
    }};

}  // namespace tavrilo::commands

namespace tavrilo {

void write_json(JsonText& out, const ClientDetail& client) { write_record(out, client_detail_fields(), client); }

}  // namespace tavrilo
