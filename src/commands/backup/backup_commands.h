// The backup commands: making a backup, the latest successful one, showing the
// newest file, saving a copy of it, and the four steps of a restore. Their rows
// say which run in the background and which show a dialog.
#pragma once

#include <optional>
#include <string>

#include "base/secret.h"
#include "commands/args.h"
#include "commands/frame.h"
#include "db/record_fields.h"
#include "operations/restore_operation.h"
#include "repositories/backup_repository.h"

namespace tavrilo::commands {

// The stamp names the file: a malformed one is refused before any work, so no
// archive is built for nothing and no failed run is recorded.
Status check_backup_stamp(const std::string& stamp);

// The whole run happens under the gate; a session that ended or changed
// meanwhile turns the answer into "APP_LOCKED" although the file and its
// SUCCEEDED row stay. The answer is the backup's file name.
Result<JsonText> backup_create(Context& ctx, const std::string& stamp);
// The latest successful run, or null when there is none.
Result<JsonText> backup_latest_successful(Context& ctx);
Status backup_reveal(Context& ctx);
// The newest file is fixed under the gate, the save dialog runs with the gate
// free, and the copy follows under the gate again (backup/copy.h); the answer
// is the copy's file name.
Result<JsonText> backup_save_copy(Context& ctx);

struct PrepareRestoreArgs {
  std::string token;
  std::optional<RestoreCredentialInput> credential;  // none: the session's key
};
extern const RecordLayout<PrepareRestoreArgs> kPrepareRestoreArgsLayout;
// The credential as the page is told it: one record per kind, by the same
// table of keys its decoder reads.
inline constexpr std::string_view kRestoreCredentialRecord = "RestoreCredentialInput";
RecordDescription describe_restore_credential();

// The answers as the page receives them: the selection and the staged restore
// (the latest run's is its repository's, backup_summary_fields).
RecordFields<RestoreSelection> restore_selection_fields();
RecordFields<PreparedRestoreSummary> restore_preparation_fields();

// The restore's three steps (operations/restore_operation.h). The selection's
// precondition and a new selection under the gate, the open dialog with the
// gate free, then the picked file checked and remembered; the staged restore
// of the prepare belongs to the session the prepare arrived in.
Result<JsonText> backup_select_for_restore(Context& ctx);
Result<JsonText> backup_prepare_restore(Context& ctx, PrepareRestoreArgs& args);
Status backup_commit_restore(Context& ctx, const std::string& token);
Status backup_cancel_restore(Context& ctx);

}  // namespace tavrilo::commands
