// What the benchmarks share: calling a command, and an office-sized vault
// database (20,000 clients and 50,000 cases with their search-index rows).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/application.h"
#include "db/database.h"
#include "base/secret.h"
#include "services/vault/security_file.h"

namespace tavrilo::bench {

// A command called the way the page calls it, awaited. An answer written as
// text reaches the benchmark as the value the page reads from it.
inline Reply call(Application& app, const std::string& cmd, ojson args = ojson::object()) {
  Call c;
  c.cmd = cmd;
  c.args = std::move(args);
  Reply r = app.dispatcher().call_and_wait(std::move(c));
  if (r.text) {
    r.value = reply_value(r);
    r.text.reset();
  }
  return r;
}

inline void fill_office(const std::filesystem::path& database, const DataKey& key) {
  auto conn = db::open_vault_database(database, key);
  if (!conn.ok()) std::abort();
  auto tx = conn->begin_transaction();
  const std::string now = db::format_timestamp_now();
  for (int i = 0; i < 20000; ++i) {
    const std::string id = new_uuid_v4();
    (void)conn->execute(
        "INSERT INTO clients (id, internal_number, full_name, primary_phone, address, notes, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, '01001234567', 'شارع التحرير، القاهرة', 'ملاحظات العميل', ?4, ?4)",
        id, "C-" + std::to_string(i), "محمد أحمد عبد الله " + std::to_string(i), now);
    (void)conn->execute(
        "INSERT INTO search_index (entity_type, entity_id, title, subtitle, normalized_text, updated_at) "
        "VALUES ('CLIENT', ?1, ?2, NULL, ?2, ?3)",
        id, "محمد احمد عبد الله " + std::to_string(i), now);
  }
  for (int i = 0; i < 50000; ++i) {
    const std::string id = new_uuid_v4();
    (void)conn->execute(
        "INSERT INTO cases (id, internal_number, official_number, official_year, court_name, subject, notes, "
        "created_at, updated_at) VALUES (?1, ?2, ?3, 2024, 'محكمة القاهرة الابتدائية', 'نزاع إيجار', "
        "'ملاحظات القضية', ?4, ?4)",
        id, "K-" + std::to_string(i), std::to_string(1000 + i), now);
    (void)conn->execute(
        "INSERT INTO search_index (entity_type, entity_id, title, subtitle, normalized_text, updated_at) "
        "VALUES ('CASE', ?1, ?2, NULL, ?2, ?3)",
        id, "K-" + std::to_string(i), now);
  }
  (void)tx->commit();
}

// A vault set up through the dispatcher in the application's folder and filled
// to office size; its data key, or nothing when the set-up failed.
inline std::optional<DataKey> office_vault(Application& app, const std::filesystem::path& dir, const char* password) {
  Reply init = call(app, "app_initialize",
                    {{"input", {{"password", password}, {"fullName", "Bench"}, {"language", "ar"}}}});
  if (!init.ok) return std::nullopt;
  const std::filesystem::path data = dir / "TavriloVandi";
  DataKey key = unlock_with_password(read_security_file(data / "security.json").value(), password).value();
  fill_office(data / "tavrilo.sqlite", key);
  return key;
}

}  // namespace tavrilo::bench
