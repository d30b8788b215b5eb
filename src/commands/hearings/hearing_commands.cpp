#include "commands/hearings/hearing_commands.h"

#include "commands/hearing_records.h"
#include "commands/support.h"

namespace tavrilo::commands {

Reply hearing_save(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", hearing_input_layout());
  QX_ARGS_OK(a);
  // The content is checked before the session, so a bad form answers even while locked.
  return vault_command(
      app,
      [&]() -> Status {
        if (!validate_hearing_input(*input)) return ErrorKind::Validation;
        return {};
      },
      [&](db::Connection& conn) -> Result<ojson> {
        QX_ASSIGN(HearingRecord saved, save_hearing(conn, *input));
        return to_json(std::move(saved));
      });
}

Reply hearing_get(const App& app, Call& call) {
  Args a(call);
  auto id = a.text("id");
  QX_ARGS_OK(a);
  return vault_command(app, [&](db::Connection& conn) -> Result<ojson> {
    QX_ASSIGN(HearingRecord hearing, find_hearing(conn, *id));
    return to_json(std::move(hearing));
  });
}

Reply hearing_list(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", hearing_list_input_layout());
  QX_ARGS_OK(a);
  return vault_command(app, [&](db::Connection& conn) -> Result<ojson> {
    QX_ASSIGN(std::vector<HearingRecord> list, select_hearings(conn, *input));
    return to_json(std::move(list));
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
      [&]() -> Status {
        if (!validate_hearing_decision_input(*input)) return ErrorKind::Validation;
        return {};
      },
      [&](db::Connection& conn) -> Result<ojson> {
        QX_ASSIGN(HearingDecisionResult result, record_hearing_decision(conn, *input));
        return to_json(std::move(result));
      });
}

}  // namespace tavrilo::commands
