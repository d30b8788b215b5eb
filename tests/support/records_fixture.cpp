#include "support/records_fixture.h"

#include <gtest/gtest.h>

#include "db/database.h"
#include "support/vault_fixture.h"

namespace tavrilo::testing {

std::string make_client(Harness& h, const std::string& number, const std::string& name, const ojson& extra) {
  ojson in = {{"internalNumber", number}, {"fullName", name}, {"confirmDuplicate", true}};
  if (extra.is_object())
    for (auto it = extra.begin(); it != extra.end(); ++it) in[it.key()] = it.value();
  Reply r = h.call("client_create", {{"input", in}});
  EXPECT_TRUE(r.ok) << r.value.dump();
  return r.ok ? r.value["id"].get<std::string>() : "";
}

ojson case_input(const std::string& number, const std::vector<std::string>& client_ids, const ojson& extra) {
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
  if (r.ok)
    for (const auto& hit : r.value) ids.push_back(hit["entityId"].get<std::string>());
  return ids;
}

std::string rejection_text(const Reply& r) { return !r.ok && r.value.is_string() ? r.value.get<std::string>() : ""; }

void run_sql(Harness& h, const std::string& sql) {
  auto conn = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", data_key_of(h.data_dir()));
  ASSERT_TRUE(conn.ok()) << conn.error().display();
  auto st = conn->execute_batch(sql);
  ASSERT_TRUE(st.ok()) << st.error().display();
}

}  // namespace tavrilo::testing
