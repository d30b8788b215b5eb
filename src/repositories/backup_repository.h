// The record of backup runs (`backup_history`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "db/connection.h"
#include "db/record_fields.h"

namespace tavrilo {

struct BackupSummary {
  std::string completed_at;
  std::optional<std::int64_t> archive_size_bytes;
};

Status insert_backup_run(db::Connection& connection, const std::string& id, const std::string& started_at);
Status finish_backup_run(db::Connection& connection, const std::string& id, bool succeeded,
                         std::optional<std::int64_t> archive_size, std::optional<std::string> error_code,
                         const std::string& completed_at);
// The latest run as the page receives it.
RecordFields<BackupSummary> backup_summary_fields();
Result<std::optional<BackupSummary>> latest_successful_backup(db::Connection& connection);
// Marks the newest RUNNING row of a restored database as the run that made the backup.
Status settle_restored_backup_run(db::Connection& connection, std::int64_t archive_size);

}  // namespace tavrilo
