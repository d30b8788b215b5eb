// Clients and cases made through the dispatcher the way the page makes them, for
// the tests of the record commands.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"

namespace tavrilo::testing {

using ojson = nlohmann::ordered_json;

// client_create with confirmDuplicate; returns the new id (fails the test otherwise).
std::string make_client(Harness& h, const std::string& number, const std::string& name, const ojson& extra = {});
// A case input object with the clients given.
ojson case_input(const std::string& number, const std::vector<std::string>& client_ids, const ojson& extra = {});
// case_create; returns the new id.
std::string make_case(Harness& h, const std::string& number, const std::vector<std::string>& client_ids,
                      const ojson& extra = {});
// The entity ids search_global finds for the query, in the order given.
std::vector<std::string> search_ids(Harness& h, const std::string& query);
// The plain-text rejection of a reply ("" when it is something else).
std::string rejection_text(const Reply& r);
// A call the bridge refuses before any work: the argument under `key` and the
// reason after "invalid args `key` for command `cmd`: ".
struct ArgumentRejection {
  std::string cmd;
  std::string key;
  ojson args;
  std::string reason;
};
// Every row answers its plain rejection text with no vault, unlocked, while
// another command holds the gate and locked: decoding comes before all of them.
void expect_rejected_in_every_state(const std::vector<ArgumentRejection>& table);
// Runs SQL on the vault's database with the session's key, outside any command.
void run_sql(Harness& h, const std::string& sql);

}  // namespace tavrilo::testing
