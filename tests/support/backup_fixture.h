// Documents and backups made for the backup tests: attachment rows written
// straight into the vault's table beside their files, and backups opened and
// unpacked for inspection.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "services/vault/security_file.h"
#include "support/harness.h"

namespace tavrilo::testing {

// Adds a document to the store of an unlocked vault: its file under `stored_name`
// and its row (owned by one client made on the first call) with the file's size
// and SHA-256, unless `row_bytes` gives other content for the row to describe.
void add_document(Harness& h, const std::string& stored_name, const std::string& bytes,
                  const std::string* row_bytes = nullptr);

// Adds many documents at once, as add_document does each: `content(i)` gives
// the bytes of the i-th, stored as `name(i)`; one transaction for the rows.
void add_documents(Harness& h, std::size_t count, const std::function<std::string(std::size_t)>& name,
                   const std::function<std::string(std::size_t)>& content);

// The names of the files in "Backups" with the extension qxvbackup.
std::vector<std::string> backup_files(Harness& h);

// A security header within every bound whose envelopes open nothing.
SecurityFile sample_security_header();

// The stamp the page sends.
inline constexpr const char* kStamp = "2026-01-05-10-00-00";

}  // namespace tavrilo::testing
