// What a backup's and an export's manifest both open with: the format of the
// file, the version of the program that wrote it, the schema of the database it
// was taken from and when it was made. Each manifest adds its own keys after
// these four; each file's reader stays its own.
#pragma once

#include <cstdint>
#include <string>

#include "base/stored_json.h"
#include "config/app_config.h"

namespace tavrilo {

struct ManifestHeader {
  explicit ManifestHeader(std::uint8_t format) : format_version(format) {}
  std::uint8_t format_version;
  std::string application_version{config::kVersion};
  std::int64_t schema_version = 0;
  std::string created_at;
};

inline constexpr StoredField<ManifestHeader> kManifestHeaderFields[] = {
    {"formatVersion", &ManifestHeader::format_version},
    {"applicationVersion", &ManifestHeader::application_version},
    {"schemaVersion", &ManifestHeader::schema_version},
    {"createdAt", &ManifestHeader::created_at},
};

// The manifest's object: the header's keys, then the manifest's own in the
// order of `own`.
template <class Manifest>
ojson manifest_object(StoredFields<Manifest> own, const Manifest& manifest) {
  ojson o = stored_object<ManifestHeader>(kManifestHeaderFields, manifest);
  o.update(stored_object<Manifest>(own, manifest));
  return o;
}

}  // namespace tavrilo
