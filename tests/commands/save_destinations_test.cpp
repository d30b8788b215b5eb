// Every save the user points somewhere (the recovery-key file, the support
// bundle, a copy of a backup, the folder an export goes into) through the
// dispatcher: what already stands at the destination and is not of the kind
// the save makes there is refused and kept as it was.
#include <gtest/gtest.h>

#include <functional>

#include "support/harness.h"
#include "support/special_files.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::error_code;
using testing::Harness;

const std::string kRecoveryKeyText = "0123456789abcdef0123456789abcdef00112233445566778899aabbccddeeff";

TEST(SaveDestinations, WhatIsNotOfTheKindSavedThereIsRefusedAndKept) {
  Harness h;
  testing::init_vault(h);
  ASSERT_TRUE(h.call("backup_create", {{"stamp", "2026-01-05-10-00-00"}}).ok);
  struct Save {
    const char* name;
    const char* file_name;
    bool makes_a_folder;
    std::function<Reply()> run;
  };
  const std::vector<Save> saves = {
      {"recovery key", "key.txt", false,
       [&] { return h.call("app_save_recovery_key", {{"recoveryKey", kRecoveryKeyText}}); }},
      {"support bundle", "bundle.zip", false, [&] { return h.call("support_bundle_save", {{"filterLabel", "ZIP"}}); }},
      {"backup copy", "office.qxvbackup", false, [&] { return h.call("backup_save_copy"); }},
      {"export folder", "picked", true, [&] { return h.call("export_create", {{"stamp", "2026-01-05-1000"}}); }},
  };
  testing::TempDir out;
  for (const auto& save : saves) {
    for (const auto& special : testing::special_kinds()) {
      if (save.makes_a_folder && special.kind == testing::Special::Folder) continue;  // the right kind
      SCOPED_TRACE(std::string(save.name) + " over " + special.name);
      const fs::path target = out.path() / save.file_name;
      if (!testing::make_special(special.kind, target)) continue;  // no right to make a device node here
      h.shell().queue_dialog(DialogAnswer{DialogAnswer::Kind::Chosen, {target}});
      EXPECT_EQ(error_code(save.run()), "VALIDATION_FAILED");
      EXPECT_TRUE(testing::is_special(special.kind, target));
      EXPECT_EQ(testing::names_in(out.path()), std::vector<std::string>{save.file_name});
      fs::remove_all(target);
    }
  }
}

}  // namespace
}  // namespace tavrilo
