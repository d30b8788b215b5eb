// The one write path of the records the search index names (a client, a case, a
// power of attorney): the record's rows are changed, the record is read back as
// it then stands and its search entries are written from it, all in one
// transaction, and the answer is that record. A failure at any step leaves the
// transaction to roll back, rows and search entries together.
#pragma once

#include <string>
#include <string_view>

#include "base/app.h"
#include "base/result.h"
#include "db/database.h"
#include "services/session_database.h"

namespace tavrilo {

// Reads the record `id` as it now stands and writes its search entries at `now`.
template <class Record>
using ReadBackIndexed = Result<Record> (*)(db::Connection& conn, std::string_view id, const std::string& now);

// Sets (`archive` true) or clears the archived time of the record `id`.
using SetArchivedRow = Status (*)(db::Connection& conn, std::string_view id, bool archive, std::string_view now);

// `write()` changes the rows of the record `id`; then the record is read back
// and indexed, and the transaction commits.
template <class Record, class Write>
Result<Record> write_indexed(db::Connection& conn, std::string_view id, const std::string& now, Write write,
                             ReadBackIndexed<Record> read_back) {
  return db::in_transaction(conn, [&]() -> Result<Record> {
    QX_TRY(write());
    return read_back(conn, id, now);
  });
}

// The archive or restore of the record `id` on the session's database, answered
// by the record as it then stands.
template <class Record>
Result<Record> set_archived_indexed(const App& app, const std::string& id, bool archive, SetArchivedRow set_row,
                                    ReadBackIndexed<Record> read_back) {
  return with_vault_database(app, [&](db::Connection& conn) -> Result<Record> {
    const std::string now = db::format_timestamp_now();
    return write_indexed<Record>(conn, id, now, [&] { return set_row(conn, id, archive, now); }, read_back);
  });
}

}  // namespace tavrilo
