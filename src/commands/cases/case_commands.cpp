#include "commands/cases/case_commands.h"

#include "commands/cases/case_records.h"
#include "commands/record_support.h"

namespace tavrilo::commands {
namespace {

Reply set_case_archived_reply(const App& app, Call& call, bool flag) {
  return gated_with_id(app, call,
                 [&](const std::string& id) { return text_reply_of(set_case_archived(app, id, flag)); });
}

}  // namespace

Reply case_create(const App& app, Call& call) {
  return gated_with_input(app, call, kCaseCreateInputLayout, [&](CaseCreateInput& in) {
    return text_reply_of(tavrilo::case_create(app, std::move(in)));
  });
}

Reply case_update(const App& app, Call& call) {
  return gated_with_input(app, call, kCaseUpdateInputLayout, [&](CaseUpdateInput& in) {
    return text_reply_of(tavrilo::case_update(app, std::move(in)));
  });
}

Reply case_get(const App& app, Call& call) {
  return gated_with_id(app, call, [&](const std::string& id) { return text_reply_of(tavrilo::case_get(app, id)); });
}

Reply case_list(const App& app, Call& call) {
  return gated_with_input(app, call, kCaseListInputLayout, [&](const CaseListInput& in) {
    return to_reply(tavrilo::case_list(app, in));
  });
}

Reply case_set_clients(const App& app, Call& call) {
  return gated_with_input(app, call, kCaseSetClientsInputLayout, [&](const CaseSetClientsInput& in) {
    return text_reply_of(tavrilo::case_set_clients(app, in));
  });
}

Reply case_archive(const App& app, Call& call) { return set_case_archived_reply(app, call, true); }
Reply case_restore(const App& app, Call& call) { return set_case_archived_reply(app, call, false); }

Reply case_add_opponent(const App& app, Call& call) {
  return gated_with_input(app, call, kCaseOpponentInputLayout, [&](const CaseOpponentInput& in) {
    return text_reply_of(tavrilo::case_add_opponent(app, in));
  });
}

Reply case_update_opponent(const App& app, Call& call) {
  return gated_with_input(app, call, kCaseOpponentUpdateInputLayout, [&](const CaseOpponentUpdateInput& in) {
    return text_reply_of(tavrilo::case_update_opponent(app, in));
  });
}

Reply case_remove_opponent(const App& app, Call& call) {
  return gated_with_id(app, call, [&](const std::string& id) { return to_reply(tavrilo::case_remove_opponent(app, id)); });
}

}  // namespace tavrilo::commands
