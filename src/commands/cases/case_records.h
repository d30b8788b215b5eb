// The case commands' input records (read from the page's "input") and the JSON
// of their results, keys in the order the page relies on.
#pragma once

#include "app/args.h"
#include "services/case_service.h"

namespace tavrilo::commands {

extern const RecordSpec<CaseClientInput> kCaseClientInputSpec;
extern const RecordSpec<CaseCreateInput> kCaseCreateInputSpec;
extern const RecordSpec<CaseUpdateInput> kCaseUpdateInputSpec;
extern const RecordSpec<CaseSetClientsInput> kCaseSetClientsInputSpec;
extern const RecordSpec<CaseListInput> kCaseListInputSpec;
extern const RecordSpec<CaseOpponentInput> kCaseOpponentInputSpec;
extern const RecordSpec<CaseOpponentUpdateInput> kCaseOpponentUpdateInputSpec;

ojson to_json(const PowerOfAttorneyRef& ref);
ojson to_json(const CaseClientEntry& entry);
ojson to_json(const CaseOpponent& opponent);
ojson to_json(const CaseDetail& detail);
ojson to_json(const CaseListItem& item);

}  // namespace tavrilo::commands
