#include "services/deletion_service.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>

#include "base/file_system.h"
#include "base/secret.h"
#include "base/sha256.h"
#include "config/data_dir.h"
#include "db/database.h"
#include "repositories/document_repository.h"
#include "services/attachment_store.h"
#include "services/session_database.h"
#include "services/vault/delete_all.h"
#include "services/vault/journal.h"
#include "services/vault/vault_service.h"
#include "state/session.h"

namespace tavrilo {

namespace {

constexpr std::string_view kAttachmentsCondition =
    "client_id IN (SELECT id FROM delete_clients) OR case_id IN (SELECT id FROM delete_cases) OR "
    "power_of_attorney_id IN (SELECT id FROM delete_poas) OR expense_id IN (SELECT id FROM expenses WHERE "
    "client_id IN (SELECT id FROM delete_clients) OR case_id IN (SELECT id FROM delete_cases))";
constexpr std::string_view kByCase = "case_id IN (SELECT id FROM delete_cases)";
constexpr std::string_view kByClientOrCase =
    "client_id IN (SELECT id FROM delete_clients) OR case_id IN (SELECT id FROM delete_cases)";
constexpr std::string_view kByPoa = "power_of_attorney_id IN (SELECT id FROM delete_poas)";

// The search entries of the swept records, by the index's own key.
constexpr const char* kForgetSweptEntries =
    "DELETE FROM search_index WHERE entity_type = 'CLIENT' AND entity_id IN (SELECT id FROM delete_clients); "
    "DELETE FROM search_index WHERE entity_type = 'CASE' AND entity_id IN (SELECT id FROM delete_cases); "
    "DELETE FROM search_index WHERE entity_type = 'POWER_OF_ATTORNEY' AND entity_id IN (SELECT id FROM delete_poas);";

// Row deletions of the outbox committed together: each commit of an encrypted
// database syncs, and one per file would make a large deletion crawl.
constexpr std::size_t kOutboxBatch = 256;

std::string_view condition_of(const ScopeTable& t, const DeletionTarget& target) {
  return target.kind == DeletionKind::All ? std::string_view("1") : t.condition;
}

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (auto p : parts) s.append(p);
  return s;
}

// The fingerprint: SHA-256 over a buffer, as the rows arrive in many small
// pieces. It lives only in memory between a preview and its commit, so its
// input is this process's own form: each value as one tag byte, then its 8 bytes (an integer, a real's
// bits) or its length and bytes (a text, a blob); each table as its name, its
// values row by row and its row count. Every value delimits itself, so two
// different tables of rows never give the same input.
class Digest {
 public:
  Digest() { buffer_.reserve(kFlushAt); }
  void add(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kFlushAt) flush();
    if (bytes.size() > kFlushAt) {
      sha_.update(bytes);
      return;
    }
    buffer_.append(bytes);
  }
  void add_u64(std::uint64_t v) {
    char le[8];
    for (int i = 0; i < 8; ++i) le[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    add(std::string_view(le, 8));
  }
  void add_value(sqlite3_stmt* st, int column) {
    switch (sqlite3_column_type(st, column)) {
      case SQLITE_NULL:
        add("N");
        return;
      case SQLITE_INTEGER:
        add("I");
        add_u64(static_cast<std::uint64_t>(sqlite3_column_int64(st, column)));
        return;
      case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(st, column);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        add("R");
        add_u64(bits);
        return;
      }
      case SQLITE_TEXT: {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(st, column));
        add("T");
        add_u64(n);
        add(std::string_view(data, n));
        return;
      }
      default: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(st, column));
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(st, column));
        add("B");
        add_u64(n);
        if (n > 0) add(std::string_view(data, n));
        return;
      }
    }
  }
  Result<Fingerprint> finish() {
    flush();
    Fingerprint out{};
    if (!sha_.finish(out)) return AppError(ErrorKind::Operation, "the fingerprint could not be computed");
    return out;
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  void flush() {
    if (!buffer_.empty()) sha_.update(buffer_);
    buffer_.clear();
  }
  Sha256 sha_;
  std::string buffer_;
};

Status feed_table(db::Connection& conn, std::string_view table, Digest& digest) {
  digest.add(table);
  QX_ASSIGN(db::Statement st, conn.prepare(cat({"SELECT * FROM ", table, " ORDER BY rowid"})));
  const int columns = st.column_count();
  std::uint64_t rows = 0;
  for (;; ++rows) {
    QX_ASSIGN(bool row, st.step());
    if (!row) break;
    for (int c = 0; c < columns; ++c) digest.add_value(st.handle(), c);
  }
  digest.add_u64(rows);
  return {};
}

Status fill_markers(db::Connection& conn, const DeletionTarget& target) {
  QX_TRY(conn.execute_batch(
      "DROP TABLE IF EXISTS temp.delete_clients; DROP TABLE IF EXISTS temp.delete_cases; "
      "DROP TABLE IF EXISTS temp.delete_poas; CREATE TEMP TABLE delete_clients (id TEXT PRIMARY KEY); "
      "CREATE TEMP TABLE delete_cases (id TEXT PRIMARY KEY); CREATE TEMP TABLE delete_poas (id TEXT PRIMARY KEY);"));
  switch (target.kind) {
    case DeletionKind::Client: {
      QX_TRY(ensure_target_archived(conn, "clients", target.id));
      QX_TRY(conn.execute("INSERT INTO delete_clients VALUES (?1)", target.id));
      QX_TRY(conn.execute("INSERT INTO delete_cases SELECT case_id FROM case_clients WHERE client_id=?1", target.id));
      QX_TRY(conn.execute(
          "INSERT INTO delete_poas SELECT power_of_attorney_id FROM power_of_attorney_clients WHERE client_id=?1",
          target.id));
      // Sharing first: a case that also belongs to another client is never
      // swept, active or not.
      const std::pair<std::string_view, ErrorKind> blockers[] = {
          {"SELECT count(*) FROM case_clients WHERE case_id IN (SELECT id FROM delete_cases) AND client_id NOT IN "
           "(SELECT id FROM delete_clients)",
           ErrorKind::DeletionSharedIntegrity},
          {"SELECT count(*) FROM power_of_attorney_clients WHERE power_of_attorney_id IN (SELECT id FROM delete_poas) "
           "AND client_id NOT IN (SELECT id FROM delete_clients)",
           ErrorKind::DeletionSharedIntegrity},
          {"SELECT count(*) FROM cases WHERE id IN (SELECT id FROM delete_cases) AND archived_at IS NULL",
           ErrorKind::DeletionNotArchived},
          {"SELECT count(*) FROM powers_of_attorney WHERE id IN (SELECT id FROM delete_poas) AND archived_at IS NULL",
           ErrorKind::DeletionNotArchived},
      };
      for (const auto& [sql, kind] : blockers) {
        QX_ASSIGN(std::int64_t n, query_count(conn, sql));
        if (n != 0) return kind;
      }
      return {};
    }
    case DeletionKind::Case: {
      QX_TRY(ensure_target_archived(conn, "cases", target.id));
      QX_TRY(conn.execute("INSERT INTO delete_cases VALUES (?1)", target.id));
      QX_ASSIGN(std::int64_t clients,
                query_count(conn, "SELECT count(*) FROM case_clients WHERE case_id IN (SELECT id FROM delete_cases)"));
      if (clients >= 2) return ErrorKind::DeletionSharedIntegrity;
      return {};
    }
    case DeletionKind::All:
      // Every condition of a delete-all is "1": no statement reads the markers.
      return {};
  }
  return ErrorKind::Operation;
}

// The swept documents' files that are there (a client or case; a delete-all
// counts the whole store with the vault's files).
Result<std::uint64_t> count_present_files(const std::vector<fs::path>& paths) {
  std::uint64_t n = 0;
  for (const fs::path& path : paths) {
    QX_ASSIGN(auto info, files::link_status(path));
    if (info) ++n;
  }
  return n;
}

// Deletes the outbox rows of settled files in one transaction; a failure counts
// them all (their files are gone: a later run finds them missing and removes
// the rows then).
std::uint64_t flush_settled(db::Connection& conn, db::Statement& remove_row, std::vector<std::string>& settled) {
  if (settled.empty()) return 0;
  const std::uint64_t n = settled.size();
  auto tx = conn.begin_transaction();
  bool ok = tx.ok();
  for (std::size_t i = 0; ok && i < settled.size(); ++i) ok = remove_row.execute(settled[i]).ok();
  if (ok) ok = tx->commit().ok();
  settled.clear();
  return ok ? 0 : n;
}

}  // namespace

const std::array<ScopeTable, 13> kDeletionScope{{
    {"attachments", kAttachmentsCondition},
    {"payments", kByCase},
    {"expenses", kByClientOrCase},
    {"tasks", kByClientOrCase},
    {"hearings", kByCase},
    {"case_fee_agreements", kByCase},
    {"case_opponents", kByCase},
    {"case_clients", kByCase},
    {"cases", "id IN (SELECT id FROM delete_cases)"},
    {"power_of_attorney_lawyers", kByPoa},
    {"power_of_attorney_clients", kByPoa},
    {"powers_of_attorney", "id IN (SELECT id FROM delete_poas)"},
    {"clients", "id IN (SELECT id FROM delete_clients)"},
}};

const std::array<std::string_view, 8> kResetTables{"lawyer_profile", "app_settings",  "app_metadata",
                                                   "spike_records",  "usage_counters", "backup_history",
                                                   "pending_file_deletions", "search_index"};

Result<std::int64_t> query_count(db::Connection& conn, std::string_view sql) {
  QX_ASSIGN(db::Statement st, conn.prepare(sql));
  return db::query_i64_row(st);
}

Result<std::vector<std::string>> query_text_column(db::Connection& conn, std::string_view sql) {
  QX_ASSIGN(db::Statement st, conn.prepare(sql));
  if (st.parameter_count() != 0) return AppError(ErrorKind::Operation, "a text-column query takes no parameters");
  std::vector<std::string> out;
  for (;;) {
    QX_ASSIGN(bool row, st.step());
    if (!row) return out;
    if (sqlite3_column_type(st.handle(), 0) != SQLITE_TEXT)
      return AppError(ErrorKind::Operation, "a text-column query met a value that is not text");
    out.push_back(st.column_text(0));
  }
}

Status ensure_target_archived(db::Connection& conn, std::string_view table, const std::string& id) {
  const AppError missing = table == "clients" ? ErrorKind::ClientNotFound : ErrorKind::CaseNotFound;
  QX_ASSIGN(db::Statement st, conn.query_row(cat({"SELECT archived_at FROM ", table, " WHERE id=?1"}), missing, id));
  if (st.column_is_null(0)) return ErrorKind::DeletionNotArchived;
  return {};
}

Result<DeletionPlan> build_deletion_plan(db::Connection& conn, const fs::path& data_dir, const DeletionTarget& target) {
  QX_TRY(fill_markers(conn, target));
  // A delete-all keeps no hearing that could continue a swept one.
  if (target.kind != DeletionKind::All) {
    QX_ASSIGN(std::int64_t continued,
              query_count(conn,
                          "SELECT count(*) FROM hearings WHERE case_id NOT IN (SELECT id FROM delete_cases) AND "
                          "previous_hearing_id IN (SELECT id FROM hearings WHERE case_id IN (SELECT id FROM "
                          "delete_cases))"));
    if (continued != 0) return ErrorKind::DeletionSharedIntegrity;
  }

  DeletionPlan plan;
  Digest digest;
  for (const ScopeTable& t : kDeletionScope) {
    QX_ASSIGN(std::int64_t n,
              query_count(conn, cat({"SELECT count(*) FROM ", t.table, " WHERE ", condition_of(t, target)})));
    plan.counts[std::string(t.table)] = n;
    QX_TRY(feed_table(conn, t.table, digest));
  }
  if (target.kind == DeletionKind::All) {
    for (std::string_view table : kResetTables) {
      QX_ASSIGN(std::int64_t n, query_count(conn, cat({"SELECT count(*) FROM ", table})));
      plan.counts[std::string(table)] = n;
    }
  }
  const std::string_view attachments = condition_of(kDeletionScope[0], target);
  QX_ASSIGN(plan.managed_paths,
            query_text_column(conn, cat({"SELECT DISTINCT relative_path FROM attachments WHERE ", attachments,
                                         " ORDER BY relative_path"})));
  // Every name must be one the store can hold (the store folder looked at
  // once); then one pass finds a retained document that stores the same file
  // as a swept one (the attachments table has no index on the path, so a query
  // per path would scan it per path).
  std::vector<fs::path> resolved;
  if (!plan.managed_paths.empty()) {
    QX_ASSIGN(fs::path store, checked_store_folder(attachment_store_folder(data_dir)));
    resolved.reserve(plan.managed_paths.size());
    for (const std::string& relative : plan.managed_paths) {
      QX_ASSIGN(fs::path path, stored_name_in(store, relative));
      resolved.push_back(std::move(path));
    }
  }
  if (target.kind != DeletionKind::All && !plan.managed_paths.empty()) {
    QX_ASSIGN(std::int64_t shared,
              query_count(conn, cat({"SELECT count(*) FROM attachments WHERE relative_path IN (SELECT relative_path "
                                     "FROM attachments WHERE ",
                                     attachments, ") AND NOT COALESCE((", attachments, "), 0)"})));
    if (shared != 0) return ErrorKind::DeletionSharedIntegrity;
  }
  if (target.kind == DeletionKind::All) {
    QX_ASSIGN(VaultFileCounts files, count_vault_files(data_dir));
    plan.managed_files = files.store_files;
    plan.vault_files = files.vault_files;
  } else {
    QX_ASSIGN(plan.managed_files, count_present_files(resolved));
  }
  digest.add_u64(plan.managed_files);
  digest.add_u64(plan.vault_files);
  QX_ASSIGN(plan.fingerprint, digest.finish());
  return plan;
}

Status preview_matches(const StoredDeletion& stored, const DeletionInput& input, std::uint64_t generation,
                       const Fingerprint& fingerprint) {
  if (stored.generation != generation || stored.token != input.token || !(stored.target == input.target) ||
      stored.fingerprint != fingerprint)
    return ErrorKind::DeletionPreviewExpired;
  return {};
}

Status apply_deletion_plan(db::Connection& conn, const DeletionTarget& target) {
  QX_ASSIGN(db::Transaction tx, conn.begin_transaction());
  for (const ScopeTable& t : kDeletionScope) {
    const std::string_view condition = condition_of(t, target);
    if (t.table == "attachments" && target.kind != DeletionKind::All)
      QX_TRY(conn.execute_batch(
          cat({"INSERT OR IGNORE INTO pending_file_deletions SELECT relative_path FROM attachments WHERE ", condition})));
    QX_TRY(conn.execute_batch(cat({"DELETE FROM ", t.table, " WHERE ", condition})));
  }
  if (target.kind == DeletionKind::All) {
    for (std::string_view table : kResetTables) QX_TRY(conn.execute_batch(cat({"DELETE FROM ", table})));
  } else {
    // Only the swept records' entries go: no remaining entry names them (a
    // swept case or power of attorney has no client outside the sweep, and a
    // client's entry names none of its cases), so the index ends as a rebuild
    // would leave it, without composing and writing every other entry again.
    QX_TRY(conn.execute_batch(kForgetSweptEntries));
  }
  return tx.commit();
}

std::uint64_t process_pending_file_deletions(db::Connection& conn, const fs::path& data_dir,
                                             std::vector<std::string> paths) {
  // The stored names still referenced by a document, read in one pass (no
  // index serves a query per path); nothing else writes while the gate is held.
  std::unordered_set<std::string> referenced;
  bool listed = false;
  if (auto rows = query_text_column(conn, "SELECT DISTINCT relative_path FROM attachments"); rows.ok()) {
    referenced.insert(rows->begin(), rows->end());
    listed = true;
  }
  auto remove_row = conn.prepare("DELETE FROM pending_file_deletions WHERE relative_path=?1");
  if (!listed || !remove_row.ok()) return paths.size();
  // The store folder is looked at once: nothing else changes it meanwhile.
  auto store = checked_store_folder(attachment_store_folder(data_dir));
  if (!store.ok()) return paths.size();
  std::uint64_t failed = 0;
  std::vector<std::string> settled;
  settled.reserve(std::min(paths.size(), kOutboxBatch));
  for (std::string& relative : paths) {
    auto path = stored_name_in(*store, relative);
    if (!path.ok() || referenced.contains(relative)) {
      ++failed;
      continue;
    }
    if (!files::remove_file_if_present(*path).ok()) {
      ++failed;
      continue;
    }
    settled.push_back(std::move(relative));
    if (settled.size() >= kOutboxBatch) failed += flush_settled(conn, *remove_row, settled);
  }
  failed += flush_settled(conn, *remove_row, settled);
  return failed;
}

Result<std::uint64_t> process_all_pending_file_deletions(db::Connection& conn, const fs::path& data_dir) {
  QX_ASSIGN(std::vector<std::string> paths,
            query_text_column(conn, "SELECT relative_path FROM pending_file_deletions"));
  return process_pending_file_deletions(conn, data_dir, std::move(paths));
}

Result<DeletionCommitResult> startup_recovery(const App& app) {
  AppState& state = *app.state;
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  if (is_vault_delete_pending(data_dir)) {
    QX_TRY(lock_vault(state));
    QX_ASSIGN(RemovalCounts counts, delete_all_vault_artifacts(data_dir));
    return DeletionCommitResult{counts.failed_managed_files, counts.failed_entries, counts.failed_entries == 0, false};
  }
  std::optional<db::Connection> conn;
  {
    QX_ASSIGN(DataKey key, state.require_unlocked());
    QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
    QX_ASSIGN(db::Connection opened, db::open_vault_database(paths.database, key));
    conn.emplace(std::move(opened));
  }
  QX_ASSIGN(std::uint64_t failed, process_all_pending_file_deletions(*conn, data_dir));
  return DeletionCommitResult{failed, 0, false, false};
}

Result<DeletionPreview> preview_deletion(const App& app, const DeletionTarget& target) {
  AppState& state = *app.state;
  std::optional<db::Connection> conn;
  {
    QX_ASSIGN(DataKey key, state.require_unlocked());
    QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
    QX_ASSIGN(db::Connection opened, db::open_vault_database(paths.database, key));
    conn.emplace(std::move(opened));
  }
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  QX_ASSIGN(DeletionPlan plan, build_deletion_plan(*conn, data_dir, target));
  auto stored = std::make_shared<StoredDeletion>();
  stored->target = target;
  stored->token = new_uuid_v4();
  stored->fingerprint = plan.fingerprint;
  stored->generation = state.current_generation();
  DeletionPreview preview{stored->token, std::move(plan.counts), plan.managed_files, plan.vault_files};
  QX_TRY(state.set_pending_deletion(std::move(stored)));
  return preview;
}

Result<DeletionCommitResult> execute_deletion(const App& app, const DeletionInput& input,
                                              const SafetyBackup& safety_backup) {
  AppState& state = *app.state;
  const std::uint64_t g1 = state.current_generation();
  const DeletionTarget& target = input.target;
  std::optional<db::Connection> conn;
  fs::path data_dir;
  {
    QX_ASSIGN(DataKey key, state.require_unlocked());
    QX_ASSIGN(data_dir, ensure_data_dir(app));
    QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
    QX_ASSIGN(db::Connection opened, db::open_vault_database(paths.database, key));
    conn.emplace(std::move(opened));
  }
  QX_ASSIGN(DeletionPlan plan, build_deletion_plan(*conn, data_dir, target));
  {
    auto slot = state.pending_deletion.lock();
    if (!slot) return ErrorKind::Operation;
    const auto* stored = dynamic_cast<const StoredDeletion*>((*slot)->get());
    if (stored == nullptr) return ErrorKind::DeletionPreviewExpired;
    QX_TRY(preview_matches(*stored, input, g1, plan.fingerprint));
  }
  if (input.backup_first) {
    if (!safety_backup) return ErrorKind::Operation;
    QX_TRY(safety_backup(data_dir));
  }
  if (state.current_generation() != g1) return ErrorKind::Locked;
  {
    auto slot = state.pending_deletion.lock();
    if (!slot) return ErrorKind::Operation;
    (*slot)->reset();
  }
  // Everything goes, the database file with it: the session's kept connection
  // closes first (before the files lock, which a command may take in its work).
  if (target.kind == DeletionKind::All) close_kept_database(app);
  QX_ASSIGN(auto files_lock, state.lock_files());

  if (target.kind == DeletionKind::All) {
    QX_TRY(write_vault_delete_journal(data_dir));
    if (Status applied = apply_deletion_plan(*conn, target); !applied.ok()) {
      QX_TRY(remove_vault_delete_journal(data_dir));
      return applied.error();
    }
    conn.reset();
    QX_TRY(lock_vault(state));
    QX_ASSIGN(RemovalCounts counts, delete_all_vault_artifacts(data_dir));
    return DeletionCommitResult{counts.failed_managed_files, counts.failed_entries, counts.failed_entries == 0,
                                input.backup_first};
  }
  QX_TRY(apply_deletion_plan(*conn, target));
  const std::uint64_t failed = process_pending_file_deletions(*conn, data_dir, std::move(plan.managed_paths));
  return DeletionCommitResult{failed, 0, false, input.backup_first};
}

}  // namespace tavrilo
