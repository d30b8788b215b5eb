// The one check every write that belongs to a case runs first: an archived case
// is read-only, so its hearings and tasks cannot be added, changed or removed.
#pragma once

#include <string_view>

#include "app/result.h"
#include "db/connection.h"

namespace tavrilo {

// Succeeds when a case with this id (exactly as given) exists and is not
// archived. No row gives CASE_NOT_FOUND, a set archived_at CASE_ARCHIVED; any
// other failure of the read is the database's own error (OPERATION_FAILED), so a
// damaged database is never reported as a missing case. Writes nothing.
Status ensure_case_not_archived(db::Connection& conn, std::string_view case_id);

}  // namespace tavrilo
