// The deletion's commit with its safety backup: the backup (and, when a folder
// was picked, its copy there) runs inside the deletion, after the plan is
// proved and before anything is deleted, so a failed backup deletes nothing.
#pragma once

#include <filesystem>
#include <optional>

#include "base/app.h"
#include "base/result.h"
#include "services/deletion_service.h"

namespace tavrilo {

// What a delete-all needs before the save dialog of its safety copy opens: a
// session, the data folder, and no vault operation left interrupted.
Status ready_for_safety_copy(const App& app);

// Commits the previewed deletion; with `backup_first` a safety backup is taken
// first and copied to `copy_destination` when one was picked (a delete-all's
// copy must lie outside the data folder, which the delete-all removes).
Result<DeletionCommitResult> commit_deletion(const App& app, const DeletionInput& input,
                                             const std::optional<std::filesystem::path>& copy_destination);

}  // namespace tavrilo
