#include "services/vault/journal.h"

#include <array>

#include "base/file_system.h"
#include "base/secret.h"
#include "base/stored_json.h"
#include "base/strict_json.h"
#include "services/vault/delete_all.h"

namespace tavrilo {

namespace {

constexpr std::size_t kMaxJournalBytes = 65536;

constexpr std::array<std::string_view, 9> kIntentKeys = {
    "version",         "id",           "kind",         "database",      "attachments",
    "had_attachments", "had_database", "had_security", "adopt_security"};

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The hyphenated 8-4-4-4-12 form or the plain 32 digits; the id names a folder,
// so the URN and braced forms (with ":" and braces) are not taken.
bool parses_as_uuid(std::string_view s) {
  if (s.size() == 32) {
    for (char c : s)
      if (!is_hex(c)) return false;
    return true;
  }
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !is_hex(s[i])) return false;
  }
  return true;
}

// Whether something is at the path. Unlike files::exists, a query that fails for
// another reason than absence is an error: a replay that took an unreadable item
// for a missing one could skip a move and then drop the journal.
Result<bool> present(const fs::path& path) {
  QX_ASSIGN(auto info, files::status(path));
  return info.has_value();
}

// Journal temporaries are never part of the vault: one left by a crash before
// its link is a journal that never counted.
void remove_journal_temporaries(const fs::path& data_dir) {
  for (const char* name : {kOperationJournalName, kDeleteJournalName}) {
    fs::path temporary = journal_temporary(data_dir / name);
    if (files::exists(temporary)) (void)files::remove_file(temporary);
  }
}

Status remove_journal(const fs::path& data_dir) {
  QX_TRY(files::remove_file(data_dir / kOperationJournalName));
  (void)files::sync_dir(data_dir);
  return {};
}

Status roll_forward_setup(const fs::path& data_dir, const Intent& intent, const fs::path& database,
                          const fs::path& attachments) {
  if (intent.database != kDatabaseFileName || intent.attachments != kAttachmentsFolderName)
    return ErrorKind::VaultIncomplete;
  QX_TRY(rename_if_exists(data_dir / kSetupDatabaseTemporary, database));
  QX_TRY(rename_if_exists(data_dir / kSetupSecurityTemporary, data_dir / kSecurityFileName));
  QX_TRY(files::make_dirs(attachments));
  QX_TRY(files::make_dirs(data_dir / kBackupsFolderName));
  // The moves must be on disk before the journal that would redo them goes.
  QX_TRY(files::sync_dir(data_dir));
  return remove_journal(data_dir);
}

// Moves a live item into the snapshot, once, and only when its replacement is staged.
Status snapshot_live_item(const fs::path& snapshot, const char* snapshot_name, const fs::path& live,
                          const fs::path& staged, files::Kind staged_kind) {
  QX_ASSIGN(bool done, present(snapshot / snapshot_name));
  if (done) return {};
  QX_ASSIGN(auto info, files::status(staged));
  if (!info || info->kind != staged_kind) return ErrorKind::VaultIncomplete;
  QX_TRY(files::make_dirs(snapshot));
  QX_TRY(files::rename(live, snapshot / snapshot_name));
  return files::sync_dir(snapshot);
}

Status roll_forward_restore(const fs::path& data_dir, const Intent& intent, const fs::path& database,
                            const fs::path& attachments) {
  const fs::path snapshot = data_dir / kSnapshotsFolderName / intent.id;
  const fs::path security = data_dir / kSecurityFileName;
  const fs::path staged_security = data_dir / kRestoreSecurityTemporary;
  if (intent.had_database)
    QX_TRY(snapshot_live_item(snapshot, "database.sqlite", database, restore_temporary(database), files::Kind::File));
  if (intent.had_attachments)
    QX_TRY(snapshot_live_item(snapshot, "attachments", attachments, restore_temporary(attachments),
                              files::Kind::Directory));
  if (intent.had_security && intent.adopt_security)
    QX_TRY(snapshot_live_item(snapshot, "security.json", security, staged_security, files::Kind::File));
  // SQLite's side files of the replaced database go with it: a hot rollback
  // journal left beside the live name would be rolled into the restored
  // database at its first open. Moved before the restored database arrives, so
  // any side file found here still belongs to the replaced one.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    fs::path side = database;
    side += suffix;
    QX_ASSIGN(bool have_side, present(side));
    if (!have_side) continue;
    QX_TRY(files::make_dirs(snapshot));
    QX_TRY(files::rename(side, snapshot / (std::string("database.sqlite") + suffix)));
    QX_TRY(files::sync_dir(snapshot));
  }
  QX_TRY(rename_if_exists(restore_temporary(attachments), attachments));
  QX_TRY(rename_if_exists(restore_temporary(database), database));
  if (intent.adopt_security) QX_TRY(rename_if_exists(staged_security, security));
  QX_TRY(files::make_dirs(data_dir / kBackupsFolderName));
  QX_TRY(files::sync_dir(data_dir));
  return remove_journal(data_dir);
}

}  // namespace

fs::path journal_temporary(const fs::path& journal) {
  fs::path p = journal;
  p += ".tmp";
  return p;
}

fs::path restore_temporary(const fs::path& live) { return files::with_extension(live, "restore.tmp"); }

namespace {

constexpr StoredField<Intent> kIntentFields[] = {
    {"version", &Intent::version},
    {"id", &Intent::id},
    {"kind", +[](const Intent& i) { return ojson(i.kind == JournalKind::Setup ? "Setup" : "Restore"); }},
    {"database", &Intent::database},
    {"attachments", &Intent::attachments},
    {"had_attachments", &Intent::had_attachments},
    {"had_database", &Intent::had_database},
    {"had_security", &Intent::had_security},
    {"adopt_security", &Intent::adopt_security},
};

}  // namespace

std::string serialize_intent(const Intent& intent) {
  return stored_object<Intent>(kIntentFields, intent).dump(-1, ' ', false, ojson::error_handler_t::replace);
}

Result<Intent> parse_intent(std::string_view text) {
  auto value = parse_strict_json(text);
  if (!value || !value->is_object() || value->size() != kIntentKeys.size()) return ErrorKind::VaultIncomplete;
  for (auto it = value->begin(); it != value->end(); ++it) {
    bool known = false;
    for (auto k : kIntentKeys) known = known || k == it.key();
    if (!known) return ErrorKind::VaultIncomplete;
  }
  const ojson& v = *value;
  Intent in;
  auto version = strict_unsigned(v["version"], 255);
  if (!version) return ErrorKind::VaultIncomplete;
  in.version = static_cast<std::uint8_t>(*version);
  for (const char* key : {"id", "kind", "database", "attachments"})
    if (!v[key].is_string()) return ErrorKind::VaultIncomplete;
  for (const char* key : {"had_attachments", "had_database", "had_security", "adopt_security"})
    if (!v[key].is_boolean()) return ErrorKind::VaultIncomplete;
  in.id = v["id"].get<std::string>();
  const std::string kind = v["kind"].get<std::string>();
  if (kind == "Setup") {
    in.kind = JournalKind::Setup;
  } else if (kind == "Restore") {
    in.kind = JournalKind::Restore;
  } else {
    return ErrorKind::VaultIncomplete;
  }
  in.database = v["database"].get<std::string>();
  in.attachments = v["attachments"].get<std::string>();
  in.had_attachments = v["had_attachments"].get<bool>();
  in.had_database = v["had_database"].get<bool>();
  in.had_security = v["had_security"].get<bool>();
  in.adopt_security = v["adopt_security"].get<bool>();
  return in;
}

bool is_vault_operation_pending(const fs::path& data_dir) {
  return files::exists(data_dir / kOperationJournalName) || is_vault_delete_pending(data_dir);
}

Status validate_journal_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return ErrorKind::VaultIncomplete;
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    if (c == '/' || c == ':' || c == '\\') return ErrorKind::VaultIncomplete;
    // NUL and the other control characters (C0, DEL, and C1 as UTF-8 C2 80..9F)
    // have no place in a file name written by this system.
    if (c < 0x20 || c == 0x7F) return ErrorKind::VaultIncomplete;
    if (c == 0xC2 && i + 1 < name.size()) {
      auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return ErrorKind::VaultIncomplete;
    }
  }
  return {};
}

Result<std::string> journal_entry_name(const fs::path& path) {
  const std::string name = path.filename().string();
  // Valid UTF-8 only: the name is written into the journal's JSON text.
  ojson probe = name;
  try {
    (void)probe.dump();
  } catch (const ojson::exception&) {
    return ErrorKind::VaultIncomplete;
  }
  QX_TRY(validate_journal_name(name));
  return name;
}

Status rename_if_exists(const fs::path& from, const fs::path& to) {
  QX_ASSIGN(const bool have_from, present(from));
  QX_ASSIGN(const bool have_to, present(to));
  if (!have_from) return have_to ? Status{} : Status{ErrorKind::VaultIncomplete};
  if (have_to) return ErrorKind::VaultIncomplete;
  if (to.parent_path().empty()) return ErrorKind::VaultIncomplete;
  return files::rename(from, to);
}

Status sync_staged_attachments(const fs::path& folder) {
  QX_ASSIGN(auto names, files::list_dir(folder));
  for (const std::string& name : names) {
    QX_ASSIGN(auto info, files::link_status(folder / name));
    if (!info) return AppError::io((folder / name).string() + ": vanished");
    if (info->kind != files::Kind::File) return ErrorKind::VaultIncomplete;
  }
  // A restored store may hold thousands of documents: one flush of the file
  // system in place of one wait per file.
  QX_TRY(files::sync_file_system(folder));
  return files::sync_dir(folder);
}

Status apply_pending_operation(const fs::path& data_dir) {
  remove_journal_temporaries(data_dir);
  if (is_vault_delete_pending(data_dir)) {
    QX_ASSIGN(RemovalCounts counts, delete_all_vault_artifacts(data_dir));
    if (counts.failed_entries > 0) return ErrorKind::VaultInterrupted;
  }
  const fs::path journal = data_dir / kOperationJournalName;
  if (!files::exists(journal)) return {};
  QX_ASSIGN(auto info, files::status(journal));
  if (!info) return AppError::io(journal.string() + ": vanished");
  if (info->size > kMaxJournalBytes) return ErrorKind::VaultIncomplete;
  QX_ASSIGN(std::string text, files::read_file(journal, kMaxJournalBytes));
  QX_ASSIGN(Intent intent, parse_intent(text));
  if (intent.version != 1 || !parses_as_uuid(intent.id)) return ErrorKind::VaultIncomplete;
  QX_TRY(validate_journal_name(intent.database));
  QX_TRY(validate_journal_name(intent.attachments));
  const fs::path database = data_dir / intent.database;
  const fs::path attachments = data_dir / intent.attachments;
  if (intent.kind == JournalKind::Setup) return roll_forward_setup(data_dir, intent, database, attachments);
  return roll_forward_restore(data_dir, intent, database, attachments);
}

WriteIntentResult write_intent(const fs::path& data_dir, const Intent& intent) {
  const std::string bytes = serialize_intent(intent);
  const fs::path journal = data_dir / kOperationJournalName;
  auto placed = files::create_file_whole(journal, journal_temporary(journal), bytes);
  return {placed.placed, placed.status};
}

Status commit_setup(const fs::path& data_dir, bool* journal_placed) {
  QX_TRY(files::sync_file(data_dir / kSetupDatabaseTemporary));
  QX_TRY(files::sync_file(data_dir / kSetupSecurityTemporary));
  Intent intent;
  intent.id = new_uuid_v4();
  intent.kind = JournalKind::Setup;
  auto written = write_intent(data_dir, intent);
  if (journal_placed != nullptr) *journal_placed = written.placed;
  // Once the journal is in place it counts, even if flushing its folder failed:
  // the roll-forward flushes the folder again before it removes the journal.
  if (!written.placed) return written.status;
  return apply_pending_operation(data_dir);
}

Status snapshot_and_commit_restore(const fs::path& database, const fs::path& attachments, bool adopt_security) {
  const fs::path data_dir = database.parent_path();
  const fs::path attachments_dir = attachments.parent_path();
  if (data_dir.empty() || attachments_dir.empty() ||
      !std::equal(data_dir.begin(), data_dir.end(), attachments_dir.begin(), attachments_dir.end())) {
    return ErrorKind::VaultIncomplete;
  }
  Intent intent;
  intent.id = new_uuid_v4();
  intent.kind = JournalKind::Restore;
  QX_ASSIGN(intent.database, journal_entry_name(database));
  QX_ASSIGN(intent.attachments, journal_entry_name(attachments));
  const fs::path security = data_dir / kSecurityFileName;
  // A metadata query that fails for another reason than absence must not pass
  // for "absent": a journal that calls a live item missing could never finish
  // (its staged replacement would meet the live item at every replay).
  QX_ASSIGN(intent.had_attachments, present(attachments));
  QX_ASSIGN(intent.had_database, present(database));
  QX_ASSIGN(intent.had_security, present(security));
  intent.adopt_security = adopt_security;

  QX_TRY(files::sync_file(restore_temporary(database)));
  QX_TRY(sync_staged_attachments(restore_temporary(attachments)));
  if (adopt_security) QX_TRY(files::sync_file(data_dir / kRestoreSecurityTemporary));

  const fs::path snapshot = data_dir / kSnapshotsFolderName / intent.id;
  if (intent.had_attachments || intent.had_database || intent.had_security) {
    QX_TRY(files::make_dirs(data_dir / kSnapshotsFolderName));
    QX_TRY(files::make_dir(snapshot, false));
  }
  if (intent.had_security && !adopt_security) QX_TRY(files::copy_file(security, snapshot / "security.json"));
  auto written = write_intent(data_dir, intent);
  if (!written.placed) return written.status;
  return apply_pending_operation(data_dir);
}

}  // namespace tavrilo
