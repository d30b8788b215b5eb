// The frame every command runs in: which answer comes first when several
// things are wrong at once, a dialog's gate let go and taken back, and a
// background command that runs out of memory.
#include "commands/frame.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <new>

#include "shell/scripted_shell.h"
#include "state/session.h"
#include "support/harness.h"

namespace tavrilo {
namespace {

using commands::Context;
using testing::error_code;
using testing::Harness;

DataKey frame_test_key() {
  std::array<std::uint8_t, 32> raw{};
  raw.fill(0x3c);
  return DataKey(raw);
}

struct Form {
  std::string title;
  std::uint32_t minutes = 0;
};
const RecordLayout<Form> kFormLayout{
    "FormInput", {field::text("title", &Form::title), field::u32("minutes", &Form::minutes)}};

// A form without a title is refused before the gate, one of an hour or more
// only after it.
Status form_has_title(const Form& f) {
  if (f.title.empty()) return ErrorKind::Validation;
  return {};
}
Status form_minutes_in_range(const Form& f) {
  if (f.minutes >= 60) return ErrorKind::Validation;
  return {};
}

TEST(CommandFrame, EachFaultIsAnsweredInTheFramesOrder) {
  Harness h;
  std::atomic<int> worked{0};
  h.application().dispatcher().set_handler(
      "client_list",
      commands::row("client_list", Route::Sync, commands::frames::kSession,
                    commands::input_arg(kFormLayout,
                                        {.before_gate = form_has_title, .after_gate = form_minutes_in_range}),
                    [&](Context&, const Form& f) {
                      ++worked;
                      return Reply::success(f.title);
                    })
          .handler);
  const std::string malformed =
      "invalid args `input` for command `client_list`: invalid type: integer `5`, expected a string";
  struct Case {
    const char* name;
    ojson input;
    bool busy;
    bool unlocked;
    std::string answer;  // the error code, the rejection text, or the success value
  } cases[] = {
      {"undecodable, busy and locked", {{"title", 5}, {"minutes", 1}}, true, false, malformed},
      {"invalid before the gate, busy and locked", {{"title", ""}, {"minutes", 1}}, true, false, "VALIDATION_FAILED"},
      {"invalid after the gate while busy", {{"title", "t"}, {"minutes", 99}}, true, false, "OPERATION_BUSY"},
      {"invalid after the gate while locked", {{"title", "t"}, {"minutes", 99}}, false, false, "VALIDATION_FAILED"},
      {"valid while locked", {{"title", "t"}, {"minutes", 1}}, false, false, "APP_LOCKED"},
      {"valid while busy", {{"title", "t"}, {"minutes", 1}}, true, true, "OPERATION_BUSY"},
      {"valid", {{"title", "t"}, {"minutes", 1}}, false, true, "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.unlocked) {
      ASSERT_TRUE(start_session(h.state(), frame_test_key()).ok());
    } else {
      ASSERT_TRUE(lock_vault(h.state()).ok());
    }
    std::optional<OperationGuard> held;
    if (c.busy) {
      auto gate = h.state().begin_operation();
      ASSERT_TRUE(gate.ok());
      held.emplace(std::move(gate).value());
    }
    Reply r = h.call("client_list", {{"input", c.input}});
    held.reset();
    EXPECT_EQ(r.value.is_string() ? r.value.get<std::string>() : error_code(r), c.answer);
  }
  EXPECT_EQ(worked.load(), 1);  // only the valid call reached the work
}

// While the dialog is open the gate is free for other commands; the work after
// it holds the gate again, and a gate taken by someone else meanwhile is
// "OPERATION_BUSY", never a work run beside another command.
TEST(CommandFrame, ADialogLetsTheGateGoAndTakesItBack) {
  Harness h;
  ASSERT_TRUE(start_session(h.state(), frame_test_key()).ok());
  std::atomic<bool> gate_free_in_dialog{false};
  std::atomic<bool> gate_held_after{false};
  h.application().dispatcher().set_handler(
      "backup_save_copy",
      commands::row("backup_save_copy", Route::Async, commands::frames::kSessionDialog, commands::no_args,
                    [&](Context& ctx) -> Result<JsonText> {
                      QX_ASSIGN(std::string path, ctx.with_gate_free([&]() -> Result<std::string> {
                        DialogAnswer answer = ctx.app.shell->save_file_dialog({});
                        if (answer.kind == DialogAnswer::Kind::Cancelled) return ErrorKind::Cancelled;
                        return answer.paths.at(0).string();
                      }));
                      gate_held_after =
                          !std::async(std::launch::async, [&] { return ctx.state().begin_operation().ok(); }).get();
                      JsonText out;
                      out.string(path);
                      return out;
                    })
          .handler);

  h.shell().hold_next_dialog();
  h.shell().queue_dialog({DialogAnswer::Kind::Chosen, {"/tmp/first"}});
  auto pending = h.call_async("backup_save_copy", ojson::object());
  h.shell().wait_for_open_dialog();
  {
    auto gate = h.state().begin_operation();
    gate_free_in_dialog = gate.ok();
    h.shell().release_dialog();
    EXPECT_EQ(error_code(pending->get_future().get()), "OPERATION_BUSY");
  }
  EXPECT_TRUE(gate_free_in_dialog);

  h.shell().queue_dialog({DialogAnswer::Kind::Chosen, {"/tmp/second"}});
  EXPECT_EQ(h.call("backup_save_copy").value, "/tmp/second");
  EXPECT_TRUE(gate_held_after);
  EXPECT_TRUE(h.state().begin_operation().ok());  // and let go once answered
  EXPECT_EQ(error_code(h.call("backup_save_copy")), "OPERATION_CANCELLED");
}

TEST(CommandFrame, ABackgroundCommandOutOfMemoryFailsAndLetsTheGateGo) {
  Harness h;
  h.application().dispatcher().set_handler(
      "backup_create", commands::row("backup_create", Route::Async, commands::frames::kGated, commands::no_args,
                                     [](Context&) -> Reply { throw std::bad_alloc(); })
                           .handler);
  EXPECT_EQ(error_code(h.call("backup_create")), "OPERATION_FAILED");
  EXPECT_TRUE(h.state().begin_operation().ok());
}

}  // namespace
}  // namespace tavrilo
