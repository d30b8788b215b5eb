// The journal of multi-file vault operations ("vault-operation.json").
//
// Set-up and restore replace several vault items at once. The new items are
// written beside the live ones under temporary names and flushed; then the journal
// is placed (whole or not at all) and flushed; then the items are moved into place,
// each move safe to repeat; the journal is removed last. Any replaying command
// finishes an interrupted operation by running the same roll-forward again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/data_dir.h"

namespace tavrilo {

namespace fs = std::filesystem;

inline constexpr const char* kSetupDatabaseTemporary = "tavrilo.tmp";
inline constexpr const char* kSetupSecurityTemporary = "security.tmp";
inline constexpr const char* kRestoreSecurityTemporary = "security.restore.tmp";

enum class JournalKind { Setup, Restore };

struct Intent {
  std::uint8_t version = 1;
  std::string id;
  JournalKind kind = JournalKind::Setup;
  std::string database = kDatabaseFileName;
  std::string attachments = kAttachmentsFolderName;
  bool had_attachments = false;
  bool had_database = false;
  bool had_security = false;
  bool adopt_security = false;
  bool operator==(const Intent&) const = default;
};

// The compact form written to the file, and its strict reader.
std::string serialize_intent(const Intent& intent);
Result<Intent> parse_intent(std::string_view text);

// The temporary name a journal is written under before it is linked into place.
fs::path journal_temporary(const fs::path& journal);

// True when a set-up, restore or delete-all journal exists.
bool is_vault_operation_pending(const fs::path& data_dir);

// Finishes a pending delete-all, then a pending set-up or restore.
Status apply_pending_operation(const fs::path& data_dir);

// Places the journal with create-new semantics. `placed` tells whether it
// exists afterwards, even when a later step (the folder flush) failed.
struct WriteIntentResult {
  bool placed = false;
  Status status;
};
WriteIntentResult write_intent(const fs::path& data_dir, const Intent& intent);

// Flushes the two set-up temporaries, writes a set-up journal and applies it.
// `journal_placed` is set once the journal exists: from then on the temporaries
// belong to the journal and must not be removed by the caller.
Status commit_setup(const fs::path& data_dir, bool* journal_placed = nullptr);

// Records the live state, flushes the restore temporaries, prepares the
// emergency snapshot, writes a restore journal and applies it.
Status snapshot_and_commit_restore(const fs::path& database, const fs::path& attachments, bool adopt_security);

// The idempotent move of one item.
Status rename_if_exists(const fs::path& from, const fs::path& to);
Status sync_staged_attachments(const fs::path& folder);
Result<std::string> journal_entry_name(const fs::path& path);
Status validate_journal_name(std::string_view name);

// A restore temporary: the live name with its last extension replaced by
// "restore.tmp" ("tavrilo.sqlite" -> "tavrilo.restore.tmp").
fs::path restore_temporary(const fs::path& live);

}  // namespace tavrilo
