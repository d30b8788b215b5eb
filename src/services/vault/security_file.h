// "security.json": the Argon2id salt and costs and the two envelopes of the data
// key. Without it the database cannot be opened, so it is only ever replaced whole
// (temporary, "security.previous", rename), and repaired before every read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "services/vault/crypto.h"

namespace tavrilo {

struct SecurityFile {
  std::uint8_t version = 1;
  std::string salt;  // Base64
  std::uint32_t memory_kib = 0;
  std::uint32_t iterations = 0;
  std::uint32_t parallelism = 0;
  Envelope password_envelope;
  Envelope recovery_envelope;
  bool operator==(const SecurityFile&) const = default;
};

// The strict reader: no byte-order mark, every member exactly once, nothing
// else, integers within their range; object or array form.
Result<SecurityFile> read_security_file(const std::filesystem::path& path);
Result<SecurityFile> parse_security_file(std::string_view text);
// The same rules on an already parsed value (the header embedded in a backup;
// its parser must refuse duplicate keys itself, see strict_json.h).
Result<SecurityFile> security_file_from_json(const ojson& value);

// The pretty form, byte for byte the same for the same record.
Result<std::string> serialize_security_file(const SecurityFile& file);
// The member order, without whitespace (as embedded in a backup).
ojson security_file_to_json(const SecurityFile& file);

// Crash-safe replacement of `target` (see the .cpp for the order of steps).
Status write_security_file(const std::filesystem::path& target, const SecurityFile& file);

// Finishes or undoes a replacement that a crash cut short; also clears the
// temporaries such crashes leave.
Status repair_security_file(const std::filesystem::path& target);

}  // namespace tavrilo
