/*
 * Keeps one backup_history row per backup run, taking it from RUNNING to SUCCEEDED or FAILED.
 * insert_backup_run has to come first, because finish_backup_run updates the row with the same id
 * and adds none. A restored database can still hold the run that made it as RUNNING;
 * settle_restored_backup_run closes that row, so latest_successful_backup can find it.
 */
#include "repositories/backup_repository.h"

#include "db/record_fields.h"
#include "db/rows.h"

namespace tavrilo {

Status insert_backup_run(db::Connection& connection, const std::string& id, const std::string& started_at) {
  return connection.execute(
      "INSERT INTO backup_history (id, started_at, status, created_at) VALUES (?1, ?2, 'RUNNING', ?2)", id,
      started_at);
}

Status finish_backup_run(db::Connection& connection, const std::string& id, bool succeeded,
                         std::optional<std::int64_t> archive_size, std::optional<std::string> error_code,
                         const std::string& completed_at) {
  return connection.execute(
      "UPDATE backup_history SET status = ?2, completed_at = ?3, archive_size_bytes = ?4, error_code = ?5 "
      "WHERE id = ?1",
      id, succeeded ? "SUCCEEDED" : "FAILED", completed_at, archive_size, error_code);
}

namespace {

// The latest run as the page receives it, from the columns of latest_successful_backup's statement.
constexpr RecordField<BackupSummary> kBackupSummaryFields[] = {
    {"completedAt", 0, &BackupSummary::completed_at},
    {"archiveSizeBytes", 1, &BackupSummary::archive_size_bytes},
};

}  // namespace

RecordFields<BackupSummary> backup_summary_fields() { return kBackupSummaryFields; }

Result<std::optional<BackupSummary>> latest_successful_backup(db::Connection& connection) {
  QX_ASSIGN(db::Statement st, connection.prepare("SELECT completed_at, archive_size_bytes FROM backup_history "
                                                 "WHERE status = 'SUCCEEDED' ORDER BY completed_at DESC LIMIT 1"));
  QX_ASSIGN(bool has_row, st.step());
  // Having no successful run yet is a normal answer, an empty optional, and not an error.
  if (!has_row) return std::optional<BackupSummary>{};
  QX_ASSIGN(BackupSummary summary, rows::read_new_record<BackupSummary>(st, kBackupSummaryFields));
  return std::optional<BackupSummary>(std::move(summary));
}

// A RUNNING row was inserted without a completion time, so its start time stands in. With no
// RUNNING row the subquery gives null, which equals no id, and nothing changes.
Status settle_restored_backup_run(db::Connection& connection, std::int64_t archive_size) {
  return connection.execute(
      "UPDATE backup_history SET status = 'SUCCEEDED', completed_at = started_at, archive_size_bytes = ?1\n"
      "         WHERE id = (SELECT id FROM backup_history WHERE status = 'RUNNING' ORDER BY started_at DESC LIMIT 1)",
      archive_size);
}

}  // namespace tavrilo
