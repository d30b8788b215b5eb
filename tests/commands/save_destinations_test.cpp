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

// Every dialog that picks one path, answered with a choice that is not exactly
// one path (none, two, or something that is no path), fails without writing or
// remembering anything, and a cancel is a cancel.
TEST(SaveDestinations, ASingleChoiceAnsweredWithOtherThanOnePathFails) {
  Harness h;
  testing::init_vault(h);
  ASSERT_TRUE(h.call("backup_create", {{"stamp", "2026-01-05-10-00-00"}}).ok);
  testing::TempDir out;
  const fs::path first = out.path() / "first";
  const fs::path second = out.path() / "second";
  struct Dialog {
    const char* name;
    std::function<Reply()> run;
  };
  const std::vector<Dialog> dialogs = {
      {"recovery key", [&] { return h.call("app_save_recovery_key", {{"recoveryKey", kRecoveryKeyText}}); }},
      {"support bundle", [&] { return h.call("support_bundle_save", {{"filterLabel", "ZIP"}}); }},
      {"backup copy", [&] { return h.call("backup_save_copy"); }},
      {"export folder", [&] { return h.call("export_create", {{"stamp", "2026-01-05-1000"}}); }},
      {"restore selection", [&] { return h.call("backup_select_for_restore"); }},
      {"document source", [&] { return h.call("attachment_select_source"); }},
  };
  struct Answer {
    const char* name;
    DialogAnswer answer;
    const char* code;
  };
  const std::vector<Answer> answers = {
      {"no path", DialogAnswer{DialogAnswer::Kind::Chosen, {}}, "OPERATION_FAILED"},
      {"two paths", DialogAnswer{DialogAnswer::Kind::Chosen, {first, second}}, "OPERATION_FAILED"},
      {"not a path", DialogAnswer{DialogAnswer::Kind::NotAPath, {first}}, "OPERATION_FAILED"},
      {"cancelled", DialogAnswer{DialogAnswer::Kind::Cancelled, {first}}, "OPERATION_CANCELLED"},
  };
  for (const auto& dialog : dialogs) {
    for (const auto& answer : answers) {
      SCOPED_TRACE(std::string(dialog.name) + ", " + answer.name);
      h.shell().queue_dialog(answer.answer);
      EXPECT_EQ(error_code(dialog.run()), answer.code);
      EXPECT_TRUE(testing::names_in(out.path()).empty());
    }
  }
  EXPECT_EQ((*h.state().attachment_sources.lock())->size(), 0u);
}

}  // namespace
}  // namespace tavrilo
