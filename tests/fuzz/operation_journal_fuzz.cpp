// "vault-operation.json": the strict reader, and the replay a start or an unlock
// runs on whatever the journal says. The replay moves items only inside the
// data folder, whatever names the journal holds.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "journal_folder.h"
#include "services/vault/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tavrilo::fuzz::JournalFolder folder;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto intent = tavrilo::parse_intent(text);
  if (intent.ok()) {
    auto again = tavrilo::parse_intent(tavrilo::serialize_intent(intent.value()));
    if (!again.ok() || !(again.value() == intent.value())) __builtin_trap();
  }
  // A journal the reader refuses changes nothing, so the folder is laid out
  // again only after a replay that may have moved things.
  if (folder.dirty) folder.reset();
  tavrilo::fuzz::put(folder.data() / tavrilo::kOperationJournalName, text);
  folder.dirty = intent.ok();
  (void)tavrilo::apply_pending_operation(folder.data());
  if (!intent.ok() && !std::filesystem::exists(folder.data() / "security.json")) __builtin_trap();
  folder.check_outside();
  return 0;
}
