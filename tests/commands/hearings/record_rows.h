// Cases and clients for the hearing, task and dashboard tests, written with plain
// SQL into the harness's vault: these tests need the rows, not the case commands.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/database.h"
#include "base/secret.h"
#include "support/harness.h"
#include "support/records_fixture.h"
#include "support/vault_fixture.h"

namespace tavrilo::testing {

class RecordRows {
 public:
  // Sets the vault up and opens a connection of the test's own beside the back end's.
  explicit RecordRows(Harness& h) {
    init_vault(h);
    auto conn = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", data_key_of(h.data_dir()));
    EXPECT_TRUE(conn.ok()) << conn.error().display();
    if (conn.ok()) conn_ = std::move(conn).value();
  }

  std::string add_client(const std::string& name = "Client", bool archived = false) {
    const std::string id = new_uuid_v4();
    run("INSERT INTO clients (id, internal_number, full_name, archived_at, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
        id, "CL-" + std::to_string(++serial_), name,
        archived ? std::optional<std::string>(kStamp) : std::nullopt, std::string(kStamp));
    return id;
  }

  // A case with the given clients (none: a case of its own new client).
  std::string add_case(std::vector<std::string> clients = {}, bool archived = false) {
    if (clients.empty()) clients.push_back(add_client());
    const std::string id = new_uuid_v4();
    run("INSERT INTO cases (id, internal_number, archived_at, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)", id,
        "CS-" + std::to_string(++serial_), archived ? std::optional<std::string>(kStamp) : std::nullopt,
        std::string(kStamp));
    for (const auto& client : clients)
      run("INSERT INTO case_clients (case_id, client_id, created_at, updated_at) VALUES (?1, ?2, ?3, ?3)", id, client,
          std::string(kStamp));
    return id;
  }

  void set_case_archived(const std::string& case_id, bool archived) {
    run("UPDATE cases SET archived_at = ?2 WHERE id = ?1", case_id,
        archived ? std::optional<std::string>(kStamp) : std::nullopt);
  }

  template <class... Args>
  void run(const std::string& sql, const Args&... args) {
    auto st = conn_.execute(sql, args...);
    ASSERT_TRUE(st.ok()) << sql << ": " << st.error().display();
  }

  std::int64_t count(const std::string& sql) {
    auto st = conn_.prepare(sql);
    EXPECT_TRUE(st.ok()) << sql;
    if (!st.ok()) return -1;
    auto v = db::query_i64_row(*st);
    return v.ok() ? *v : -1;
  }

  db::Connection& conn() { return conn_; }

  static constexpr const char* kStamp = "2026-01-01T00:00:00Z";

 private:
  db::Connection conn_;
  int serial_ = 0;
};

// The ErrorBody code, or "ok" for a success: one column of a table of cases.
inline std::string outcome(const Reply& r) { return r.ok ? std::string("ok") : error_code(r); }

// `base` with the keys of `extra` added or replaced: an input and its variations.
inline ojson with_fields(ojson base, const ojson& extra) {
  for (auto it = extra.begin(); it != extra.end(); ++it) base[it.key()] = it.value();
  return base;
}

// The result of a call that must succeed, such as a create.
inline ojson result_of(Harness& h, const std::string& cmd, const ojson& input) {
  Reply r = h.call(cmd, {{"input", input}});
  EXPECT_TRUE(r.ok) << cmd << " " << input.dump() << ": " << r.value.dump();
  return r.value;
}

// One text field of every record of a list, in order.
inline std::vector<std::string> field_of(const ojson& list, const char* key) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item[key].get<std::string>());
  return out;
}

}  // namespace tavrilo::testing
