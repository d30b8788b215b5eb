/*
 * Creates, unlocks and inspects vaults, partly through commands and partly from the data folder
 * itself. data_key_of() works from the files alone, so it needs no unlocked session, only a
 * security file and its password.
 */
#include "support/vault_fixture.h"

#include <gtest/gtest.h>

#include "services/vault/crypto.h"
#include "services/vault/security_file.h"
#include "support/test_files.h"

namespace tavrilo::testing {

namespace fs = std::filesystem;

std::string init_vault(Harness& h, const std::string& password, const std::string& language,
                       const std::string& full_name) {
  Reply r = h.call("app_initialize",
                   {{"input", {{"password", password}, {"fullName", full_name}, {"language", language}}}});
  EXPECT_TRUE(r.ok) << r.value.dump();
  if (!r.ok) return "";
  return r.value["recoveryKey"].get<std::string>();
}

DataKey data_key_of(const fs::path& data_dir, const std::string& password) {
  auto header = read_security_file(data_dir / "security.json");
  EXPECT_TRUE(header.ok());
  // The early return keeps value() from being called on a failed result; the caller then gets a
  // default DataKey and a recorded test failure.
  if (!header.ok()) return DataKey();
  auto key = unlock_with_password(header.value(), password);
  EXPECT_TRUE(key.ok());
  return key.ok() ? key.value() : DataKey();
}

void copy_tree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  // This merges: files of the same name are overwritten, but files found only in the target stay.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::vector<std::string> vault_entries(const fs::path& data_dir, bool recursive) {
  std::vector<std::string> out;
  // The test on "logs/" covers the recursive form, such as "logs/" and "logs/a", while a name like
  // "logs2" is kept.
  for (auto& name : names_in(data_dir, recursive))
    if (name != "logs" && !name.starts_with("logs/")) out.push_back(name);
  return out;
}

std::string unlock_code(Harness& h, const std::string& password) {
  Reply r = h.call("app_unlock", {{"password", password}});
  return r.ok ? "" : error_code(r);
}

std::string vault_state(Harness& h) {
  Reply r = h.call("app_get_status");
  if (!r.ok) return "";
  return r.value["vaultState"].get<std::string>();
}

}  // namespace tavrilo::testing
