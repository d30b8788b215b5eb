/*
 * Builds the JSON input for the record commands, sends it through the harness and takes ids out of
 * the replies. make_case() wraps case_input(), which tests can also use alone to get the input
 * without sending it. The helpers that return a value use EXPECT, because ASSERT works only in
 * void functions; on failure they return an empty result and the test runs on.
 */
#include "support/records_fixture.h"

#include <gtest/gtest.h>

#include "db/database.h"
#include "support/vault_fixture.h"

namespace tavrilo::testing {

std::string make_client(Harness& h, const std::string& number, const std::string& name, const ojson& extra) {
  ojson in = {{"internalNumber", number}, {"fullName", name}, {"confirmDuplicate", true}};
  // The default `{}` is JSON null, not an object, so it adds nothing. A key in extra replaces the
  // default of the same name: {"fullName": "B"} wins over `name`.
  if (extra.is_object())
    for (auto it = extra.begin(); it != extra.end(); ++it) in[it.key()] = it.value();
  Reply r = h.call("client_create", {{"input", in}});
  EXPECT_TRUE(r.ok) << r.value.dump();
  return r.ok ? r.value["id"].get<std::string>() : "";
}

ojson case_input(const std::string& number, const std::vector<std::string>& client_ids, const ojson& extra) {
  // Starting from array() makes an empty client list go out as [] and not as null.
  ojson clients = ojson::array();
  for (const auto& id : client_ids) clients.push_back({{"clientId", id}});
  ojson in = {{"internalNumber", number}, {"status", "ACTIVE"}, {"clients", clients}};
  if (extra.is_object())
    for (auto it = extra.begin(); it != extra.end(); ++it) in[it.key()] = it.value();
  return in;
}

std::string make_case(Harness& h, const std::string& number, const std::vector<std::string>& client_ids,
                      const ojson& extra) {
  Reply r = h.call("case_create", {{"input", case_input(number, client_ids, extra)}});
  EXPECT_TRUE(r.ok) << r.value.dump();
  return r.ok ? r.value["id"].get<std::string>() : "";
}

std::vector<std::string> search_ids(Harness& h, const std::string& query) {
  Reply r = h.call("search_global", {{"query", query}});
  EXPECT_TRUE(r.ok) << r.value.dump();
  std::vector<std::string> ids;
  // A failed reply holds an error and not hits, so it is not walked.
  if (r.ok)
    for (const auto& hit : r.value) ids.push_back(hit["entityId"].get<std::string>());
  return ids;
}

std::string rejection_text(const Reply& r) { return !r.ok && r.value.is_string() ? r.value.get<std::string>() : ""; }

void expect_rejected_in_every_state(const std::vector<ArgumentRejection>& table) {
  auto check_all = [&](Harness& h, const char* when) {
    for (const auto& row : table)
      EXPECT_EQ(rejection_text(h.call(row.cmd, row.args)),
                "invalid args `" + row.key + "` for command `" + row.cmd + "`: " + row.reason)
          << when << " " << row.cmd << " " << row.args.dump();
  };
  // One harness passes through the four states in this order, and the whole table is sent in each:
  // 3 rows make 12 calls.
  Harness h;
  check_all(h, "no vault");
  init_vault(h);
  check_all(h, "unlocked");
  {
    // The guard lives only in this block, so it is gone before app_lock is called.
    auto guard = h.state().begin_operation();
    ASSERT_TRUE(guard.ok());
    check_all(h, "gate held");
  }
  ASSERT_TRUE(h.call("app_lock").ok);
  check_all(h, "locked");
}

void run_sql(Harness& h, const std::string& sql) {
  // The key is derived with the default password, so a vault made with another one fails here.
  auto conn = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", data_key_of(h.data_dir()));
  ASSERT_TRUE(conn.ok()) << conn.error().display();
  auto st = conn->execute_batch(sql);
  ASSERT_TRUE(st.ok()) << st.error().display();
}

}  // namespace tavrilo::testing
