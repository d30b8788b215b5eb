// The delete-all journal ("vault-delete.json") and the walk that removes every
// vault file and folder from the data folder. The walk can fail half-way (a file
// held open elsewhere), so it is journaled and simply repeated until nothing of
// the vault is left; only then is the journal removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/file_system.h"
#include "base/result.h"

namespace tavrilo {

namespace fs = std::filesystem;

// The exact content of the journal.
inline constexpr std::string_view kDeleteJournalText = R"({"version":1,"kind":"DeleteAll"})";

struct RemovalCounts {
  std::uint64_t failed_managed_files = 0;  // files inside an "attachments*" entry
  std::uint64_t failed_entries = 0;        // everything that could not be removed or read
  RemovalCounts& operator+=(const RemovalCounts& o) {
    failed_managed_files += o.failed_managed_files;
    failed_entries += o.failed_entries;
    return *this;
  }
  bool operator==(const RemovalCounts&) const = default;
};

bool is_vault_delete_pending(const fs::path& data_dir);
Status write_vault_delete_journal(const fs::path& data_dir);
Status remove_vault_delete_journal(const fs::path& data_dir);
Result<RemovalCounts> delete_all_vault_artifacts(const fs::path& data_dir);
// Removes one entry of an open folder, a whole tree depth first. Every step is
// relative to a folder already held open and never follows a link.
RemovalCounts remove_vault_entry(const files::Folder& parent, const std::string& name, bool managed);

// Whether a direct entry of the data folder belongs to the vault.
bool is_vault_artifact(std::string_view name);

// The number of files a delete-all would remove (the deletion preview shows it).
Result<std::uint64_t> count_vault_artifact_files(const fs::path& data_dir);
// The same walk, also telling the files under the attachment store ("attachments"
// itself; 0 when it is missing) apart, so a delete-all's plan walks the store once.
struct VaultFileCounts {
  std::uint64_t store_files = 0;
  std::uint64_t vault_files = 0;
};
Result<VaultFileCounts> count_vault_files(const fs::path& data_dir);
Result<std::uint64_t> count_files_recursive(const fs::path& path);

}  // namespace tavrilo
