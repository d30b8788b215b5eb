// "vault-delete.json": only its one exact text starts the removal walk, and the
// walk never reaches past the data folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "journal_folder.h"
#include "services/vault/delete_all.h"
#include "services/vault/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tavrilo::fuzz::JournalFolder folder;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool exact = text == tavrilo::kDeleteJournalText;
  // Only the exact text changes the folder; it is laid out again after that.
  if (folder.dirty) {
    folder.reset();
    std::filesystem::create_directory_symlink(folder.data().parent_path() / "outside",
                                              folder.data() / "attachments" / "link");
  }
  const auto journal = folder.data() / tavrilo::kDeleteJournalName;
  tavrilo::fuzz::put(journal, text);
  folder.dirty = exact;
  const bool pending = tavrilo::is_vault_delete_pending(folder.data());
  auto status = tavrilo::apply_pending_operation(folder.data());
  // Any other text leaves the vault in place and the journal for the lawyer to see.
  if (pending && !exact && (status.ok() || !std::filesystem::exists(folder.data() / "security.json")))
    __builtin_trap();
  if (exact && status.ok() && std::filesystem::exists(folder.data() / "security.json")) __builtin_trap();
  folder.check_outside();
  return 0;
}
