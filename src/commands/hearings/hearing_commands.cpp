#include "commands/hearings/hearing_commands.h"

#include "commands/hearing_records.h"
#include "commands/support.h"
#include "services/hearing_service.h"

namespace tavrilo::commands {

Reply hearing_save(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", hearing_input_layout());
  QX_ARGS_OK(a);
  // The content is checked before the session, so a bad form answers even while locked.
  return vault_command(
      app,
      [&] { return validate_hearing_input(*input); },
      [&](db::Connection& conn) -> Result<JsonText> {
        QX_ASSIGN(HearingRecord saved, save_hearing(conn, *input));
        return answer_json(saved);
      });
}

Reply hearing_get(const App& app, Call& call) {
  Args a(call);
  auto id = a.text("id");
  QX_ARGS_OK(a);
  return vault_command(app, [&](db::Connection& conn) -> Result<JsonText> {
    QX_ASSIGN(HearingRecord hearing, find_hearing(conn, *id));
    return answer_json(hearing);
  });
}

Reply hearing_list(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", hearing_list_input_layout());
  QX_ARGS_OK(a);
  // The rows are written as the page's text as they are stepped.
  return vault_command(app, [&](db::Connection& conn) -> Result<JsonText> {
    JsonText out;
    QX_TRY(write_hearings(conn, *input, out));
    return out;
  });
}

Reply hearing_delete(const App& app, Call& call) {
  Args a(call);
  auto id = a.text("id");
  QX_ARGS_OK(a);
  return vault_command(app, [&](db::Connection& conn) -> Result<ojson> {
    QX_TRY(delete_hearing(conn, *id));
    return ojson(nullptr);
  });
}

Reply hearing_record_decision(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", hearing_decision_input_layout());
  QX_ARGS_OK(a);
  return vault_command(
      app,
      [&] { return validate_hearing_decision_input(*input); },
      [&](db::Connection& conn) -> Result<JsonText> {
        QX_ASSIGN(HearingDecisionResult result, record_hearing_decision(conn, *input));
        return answer_json(result);
      });
}

}  // namespace tavrilo::commands
