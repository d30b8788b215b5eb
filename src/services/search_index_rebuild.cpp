#include "services/search_index_rebuild.h"

namespace tavrilo {

// The records (clients, cases, powers of attorney) and their index writers are
// not built yet, so the rebuild only clears the index; the records' search
// service replaces this body with the full one.
Result<std::int64_t> rebuild_search_index_in_transaction(db::Connection& conn) {
  QX_ASSIGN(db::Transaction tx, conn.begin_transaction());
  QX_TRY(conn.execute("DELETE FROM search_index"));
  QX_TRY(tx.commit());
  return std::int64_t{0};
}

}  // namespace tavrilo
