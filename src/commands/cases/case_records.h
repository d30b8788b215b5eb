// The case commands' input records (read from the page's "input") and the JSON
// of their results, keys in the order the page relies on.
#pragma once

#include "base/json_text.h"
#include "commands/args.h"
#include "db/record_fields.h"
#include "services/case_service.h"

namespace tavrilo::commands {

extern const RecordLayout<CaseClientInput> kCaseClientInputLayout;
extern const RecordLayout<CaseCreateInput> kCaseCreateInputLayout;
extern const RecordLayout<CaseUpdateInput> kCaseUpdateInputLayout;
extern const RecordLayout<CaseSetClientsInput> kCaseSetClientsInputLayout;
extern const RecordLayout<CaseListInput> kCaseListInputLayout;
extern const RecordLayout<CaseOpponentInput> kCaseOpponentInputLayout;
extern const RecordLayout<CaseOpponentUpdateInput> kCaseOpponentUpdateInputLayout;

}  // namespace tavrilo::commands

namespace tavrilo {

// A case (with its clients, each with its current power of attorney, and its
// opponents) and an opponent as the page receives them.
void write_json(JsonText& out, const CaseDetail& detail);
void write_json(JsonText& out, const CaseOpponent& opponent);
// Their descriptions are the repository's (repositories/case_repository.h), read from its rows.

}  // namespace tavrilo
