/*
 * Plants documents in a vault without using its commands: a row goes into the SQLite database and
 * the bytes go into the "attachments" folder. Both adders open their own connection through
 * open_with_document_owner, so the vault must already exist and use the default password, from
 * which data_key_of gets the key. The single and the bulk form fill the same columns; the bulk
 * form shares one statement and one transaction. The remaining functions build a header from fixed
 * bytes and list the backups on disk.
 */
#include "support/backup_fixture.h"

#include <gtest/gtest.h>

#include <optional>

#include "backup/format.h"
#include "db/database.h"
#include "services/vault/crypto.h"
#include "base/secret.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"

namespace tavrilo::testing {

namespace {
constexpr const char* kClientId = "11111111-1111-4111-8111-111111111111";

// The vault's database, holding the client the fixture's documents belong to.
void open_with_document_owner(Harness& h, std::optional<db::Connection>& conn) {
  auto opened = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", data_key_of(h.data_dir()));
  ASSERT_TRUE(opened.ok());
  // OR IGNORE lets later calls reuse the client: its id is fixed, so a second insert changes
  // nothing.
  ASSERT_TRUE(opened->execute("INSERT OR IGNORE INTO clients (id, internal_number, full_name, created_at, updated_at) "
                              "VALUES (?1, 'C-1', 'Client', 'now', 'now')",
                              kClientId)
                  .ok());
  // A failed ASSERT returns from this function alone, leaving conn empty, so each caller tests
  // conn for a value before going on.
  conn.emplace(std::move(*opened));
}
}  // namespace

SecurityFile sample_security_header() {
  SecurityFile header;
  // The five buffers are filled with 1 to 5, so no two encoded fields are equal and a swapped pair
  // shows in a comparison.
  header.salt = base64_encode(std::vector<std::uint8_t>(32, 1));
  header.memory_kib = 19456;
  header.iterations = 2;
  header.parallelism = 1;
  header.password_envelope = {base64_encode(std::vector<std::uint8_t>(24, 2)), base64_encode(std::vector<std::uint8_t>(48, 3))};
  header.recovery_envelope = {base64_encode(std::vector<std::uint8_t>(24, 4)), base64_encode(std::vector<std::uint8_t>(48, 5))};
  return header;
}

void add_document(Harness& h, const std::string& stored_name, const std::string& bytes, const std::string* row_bytes) {
  std::optional<db::Connection> conn;
  open_with_document_owner(h, conn);
  ASSERT_TRUE(conn.has_value());
  // Size and hash both come from `described`, while the file gets `bytes`. With bytes "abc" and
  // row_bytes "abcd" the row says 4 bytes beside a 3-byte file.
  const std::string& described = row_bytes != nullptr ? *row_bytes : bytes;
  ASSERT_TRUE(conn->execute("INSERT INTO attachments (id, client_id, original_filename, stored_filename, relative_path, "
                            "file_size_bytes, sha256, created_at, updated_at) VALUES (?1, ?2, ?3, ?3, ?3, ?4, ?5, 'now', 'now')",
                            new_uuid_v4(), kClientId, stored_name, static_cast<std::int64_t>(described.size()),
                            sha256_hex(described))
                  .ok());
  std::filesystem::create_directories(h.data_dir() / "attachments");
  put(h.data_dir() / "attachments" / stored_name, bytes);
}

void add_documents(Harness& h, std::size_t count, const std::function<std::string(std::size_t)>& name,
                   const std::function<std::string(std::size_t)>& content) {
  std::optional<db::Connection> conn;
  open_with_document_owner(h, conn);
  ASSERT_TRUE(conn.has_value());
  // A failed assert in the loop returns before the commit, but files already put by then stay on
  // disk.
  auto tx = conn->begin_transaction();
  ASSERT_TRUE(tx.ok());
  auto insert = conn->prepare(
      "INSERT INTO attachments (id, client_id, original_filename, stored_filename, relative_path, "
      "file_size_bytes, sha256, created_at, updated_at) VALUES (?1, ?2, ?3, ?3, ?3, ?4, ?5, 'now', 'now')");
  ASSERT_TRUE(insert.ok());
  std::filesystem::create_directories(h.data_dir() / "attachments");
  for (std::size_t i = 0; i < count; ++i) {
    // Each callback runs once per index, and the one result feeds the size, the hash and the file,
    // so they agree even if the callback would answer differently next time.
    const std::string stored = name(i), bytes = content(i);
    ASSERT_TRUE(insert->execute(new_uuid_v4(), kClientId, stored, static_cast<std::int64_t>(bytes.size()),
                                sha256_hex(bytes))
                    .ok());
    put(h.data_dir() / "attachments" / stored, bytes);
  }
  ASSERT_TRUE(tx->commit().ok());
}

std::vector<std::string> backup_files(Harness& h) {
  std::vector<std::string> out;
  // names_in sorts, so the result is in name order; a missing "Backups" folder gives an empty
  // list.
  for (const auto& name : names_in(h.data_dir() / "Backups"))
    if (name.ends_with(".qxvbackup")) out.push_back(name);
  return out;
}

}  // namespace tavrilo::testing
