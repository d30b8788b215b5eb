// Typed passwords and recovery keys in decoded arguments: the frame wipes them
// once the command is done, a record that fails to decode loses them at once,
// and no answer ever repeats one.
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/args.h"
#include "commands/frame.h"
#include "state/app_state.h"
#include "support/harness.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

using testing::Harness;

// Test record with the secret listed ahead of two ordinary fields in probed_layout. That position
// matters: a fault in title or minutes is met after the password has been decoded, so there is a
// live secret to wipe.
struct Login {
  SecretString password;
  std::string name;
  std::uint32_t minutes = 0;
};

// What the secret field's wipe saw: how often it ran, the text it overwrote, and
// whether every byte of the buffer was zero afterwards.
struct WipeProbe {
  int wipes = 0;
  // Set by the test's handler in its last steps. The wipe copies it into handler_done_at_wipe, and
  // that copy, not this flag, shows whether the handler had finished before the wipe ran.
  bool handler_done = false;
  bool handler_done_at_wipe = false;
  std::string overwritten;
  bool zero_after = false;
};

// Scans the capacity, not the size. After a wipe the text has length zero, so a check bounded by
// size() would look at no bytes and pass whatever was left in the buffer.
bool all_zero(const std::string& s) {
  const char* bytes = s.data();
  return std::all_of(bytes, bytes + s.capacity(), [](char c) { return c == '\0'; });
}

// Builds the real layout but puts a recording step around the secret field's own wipe. The lambda
// holds the probe by reference, so the probe has to outlive the layout and stay at the same
// address; the tests declare it first for that reason.
RecordLayout<Login> probed_layout(WipeProbe& probe) {
  FieldLayout<Login> secret = field::secret("password", &Login::password);
  // The capture copies the original wipe before the assignment replaces it. Calling secret.wipe
  // from inside the lambda instead would refer to a local that is gone once this function returns.
  secret.wipe = [inner = secret.wipe, &probe](Login& r) {
    ++probe.wipes;
    probe.handler_done_at_wipe = probe.handler_done;
    // The text has to be copied before inner runs, because inner overwrites it.
    probe.overwritten = r.password.str();
    inner(r);
    // Both halves are needed: an emptied text can still hold old bytes in its buffer, and a buffer
    // of zeros could still report its old length.
    probe.zero_after = r.password.str().empty() && all_zero(r.password.str());
  };
  // The order of the fields here is also the order of the array form: password, title, minutes, as
  // in [kTyped, "n", 3].
  return {"LoginInput",
          {secret, field::text("title", &Login::name), field::u32("minutes", &Login::minutes)}};
}

// Fills in a call by hand, so a test can pass it straight to a handler or to Args without going
// through the dispatcher.
Call secret_call(const std::string& cmd, const ojson& args) {
  Call c;
  c.cmd = cmd;
  c.args = args;
  return c;
}

// Long enough to live outside the text's inline buffer, so a missed wipe would
// leave it in freed memory.
const std::string kTyped = "a typed passphrase of some length 4711";

TEST(SecretFields, TheFrameWipesTheSecretOnceTheHandlerIsDone) {
  AppState state;
  App app;
  app.state = &state;
  struct Case {
    const char* name;
    bool handler_fails;
  } cases[] = {{"success", false}, {"failure", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new probe and layout for each case, so the count of wipes starts again from zero.
    WipeProbe probe;
    const auto layout = probed_layout(probe);
    Call call = secret_call("cmd_x", {{"input", {{"password", kTyped}, {"title", "n"}, {"minutes", 3}}}});
    std::string seen_by_handler;
    // Takes just the handler out of the command row and calls it directly below. The wipe is
    // therefore seen to come from what the row wraps around the lambda, since the lambda itself
    // wipes nothing.
    const Handler handler =
        commands::row("cmd_x", Route::Sync, commands::frames::kGated, commands::input_arg(layout),
                      [&](commands::Context&, const Login& in) -> Status {
                        // Copied while the secret is still live; once the call returns, the field
                        // has been wiped and could not be compared. The flag is set before the
                        // branch so that the failing case records it too.
                        seen_by_handler = in.password.str();
                        probe.handler_done = true;
                        if (c.handler_fails) return ErrorKind::Validation;
                        return {};
                      })
            .handler;
    Reply reply = handler(app, call);
    EXPECT_EQ(reply.ok, !c.handler_fails);
    EXPECT_EQ(seen_by_handler, kTyped);
    // Exactly one wipe. A second would find the password already emptied and replace the recorded
    // text with an empty one, so the comparison with kTyped below would fail as well.
    EXPECT_EQ(probe.wipes, 1);
    EXPECT_TRUE(probe.handler_done_at_wipe);
    EXPECT_EQ(probe.overwritten, kTyped);
    EXPECT_TRUE(probe.zero_after);
  }
}

// Calls decode_record with no frame around it, so the wipe seen here has to come from the decoding
// itself. On failure the caller gets a DecodeFailure and has no record left to wipe.
TEST(SecretFields, ARecordThatFailsToDecodeLosesItsSecretAtOnce) {
  WipeProbe probe;
  const auto layout = probed_layout(probe);
  struct Case {
    const char* name;
    ajson input;
    // Whether the password was decoded before the failure, which decides the text the wipe should
    // find: kTyped if so, an empty one if not.
    bool reaches_secret;
  } cases[] = {
      {"a field read after it of the wrong type", {{"password", kTyped}, {"title", 5}, {"minutes", 3}}, true},
      {"a missing field", {{"password", kTyped}, {"minutes", 3}}, true},
      {"the array form too short", ajson::array({kTyped, "n"}), true},
      {"the array form too long", ajson::array({kTyped, "n", 3, 4}), true},
      {"the secret itself of the wrong type", {{"password", 12}, {"title", "n"}, {"minutes", 3}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in place, not declared anew: the layout built above keeps its reference to this
    // very object.
    probe = WipeProbe{};
    auto decoded = decode_record(layout, c.input);
    ASSERT_TRUE(std::holds_alternative<DecodeFailure>(decoded));
    const std::string& reason = std::get<DecodeFailure>(decoded).reason;
    EXPECT_EQ(reason.find(kTyped), std::string::npos) << reason;
    // The wipe runs once even where the secret was refused. With 12 as the password nothing was
    // stored, so it overwrites an empty text.
    EXPECT_EQ(probe.wipes, 1);
    EXPECT_EQ(probe.overwritten, c.reaches_secret ? kTyped : "");
    EXPECT_TRUE(probe.zero_after);
  }
}

TEST(SecretFields, DecodedLikeATextAndNeverWrittenForThePage) {
  WipeProbe probe;
  const auto layout = probed_layout(probe);
  auto decoded = decode_record(layout, ajson::array({kTyped, "n", 3}));
  ASSERT_TRUE(std::holds_alternative<Login>(decoded));
  Login& login = std::get<Login>(decoded);
  EXPECT_EQ(login.password.str(), kTyped);
  // The record still holds the password at this point, as the line above shows, so the null comes
  // from how the secret field is encoded and not from an earlier wipe.
  EXPECT_EQ(encode_record(layout, login), ojson::parse(R"({"password":null,"title":"n","minutes":3})"));

  // The same rejection text as any text argument.
  Call call = secret_call("app_unlock", {{"password", 7}});
  Args a(call);
  // A wrong type does not throw here: the call hands back an empty secret, and the failure is kept
  // in the Args, to be asked for afterwards.
  SecretString password = a.secret("password");
  ASSERT_TRUE(a.failed());
  EXPECT_EQ(a.rejection().value,
            "invalid args `password` for command `app_unlock`: invalid type: integer `7`, expected a string");
  EXPECT_TRUE(password.str().empty());
}

// Every command that takes a typed secret, refused in every way it can be
// before and after the gate: the typed text never comes back in the answer.
TEST(SecretFields, NoAnswerRepeatsATypedSecret) {
  // Made of letters, digits and hyphens, which JSON writes without escapes. The search in the
  // dumped answer therefore can't miss it because of a changed spelling.
  const std::string typed = "Secret-Passphrase-0192-unique";
  // One installation with no vault and one with an open vault. The cases share them through
  // references, which works because each case expects a refusal, so none is meant to set up or
  // change a vault for the next.
  Harness fresh;
  Harness unlocked;
  testing::init_vault(unlocked);
  struct Case {
    const char* name;
    Harness& h;
    std::string cmd;
    ojson args;
  } cases[] = {
      {"set-up with a bad name", fresh, "app_initialize",
       {{"input", {{"password", typed}, {"fullName", 5}, {"language", "ar"}}}}},
      {"set-up without a language", fresh, "app_initialize", {{"input", {{"password", typed}, {"fullName", "n"}}}}},
      {"set-up with a blank name", fresh, "app_initialize",
       {{"input", {{"password", typed}, {"fullName", " "}, {"language", "ar"}}}}},
      {"set-up of a vault that exists", unlocked, "app_initialize",
       {{"input", {{"password", typed}, {"fullName", "n"}, {"language", "ar"}}}}},
      {"unlock before set-up", fresh, "app_unlock", {{"password", typed}}},
      {"recovery with a wrong key", unlocked, "app_recover_access",
       {{"recoveryKey", typed}, {"newPassword", typed}}},
      {"recovery without a new password", unlocked, "app_recover_access", {{"recoveryKey", typed}}},
      {"password change with a wrong password", unlocked, "app_change_password",
       {{"currentPassword", typed}, {"newPassword", typed}}},
      {"recovery-key replacement with a wrong password", unlocked, "app_replace_recovery_key",
       {{"currentPassword", typed}}},
      {"saving a recovery key that is not one", unlocked, "app_save_recovery_key", {{"recoveryKey", typed}}},
      {"restore credential with an unknown key", unlocked, "backup_prepare_restore",
       {{"token", "t"}, {"credential", {{"kind", "password"}, {"secret", typed}, {"extra", typed}}}}},
      {"restore credential of an unknown kind", unlocked, "backup_prepare_restore",
       {{"token", "t"}, {"credential", {{"kind", "other"}, {"secret", typed}}}}},
      {"restore with a token never given", unlocked, "backup_prepare_restore",
       {{"token", "t"},
        {"credential",
         {{"kind", "recoveryKey"}, {"secret", typed}, {"newPassword", typed}, {"confirmPassword", typed}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply reply = c.h.call(c.cmd, c.args);
    EXPECT_FALSE(reply.ok);
    // The whole value is dumped, so the search covers a plain rejection text as well as a
    // structured error with its fields.
    const std::string text = reply.value.dump();
    EXPECT_EQ(text.find(typed), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace tavrilo
