#include "commands/cases/case_commands.h"

#include "commands/record_support.h"

namespace tavrilo::commands {
namespace {

ojson case_json(const CaseDetail& d) { return to_json(d); }
ojson opponent_json(const CaseOpponent& o) { return to_json(o); }

}  // namespace

Reply case_create(Context& ctx, CaseCreateInput& input) {
  return reply_of(tavrilo::case_create(ctx.app, std::move(input)), case_json);
}

Reply case_update(Context& ctx, CaseUpdateInput& input) {
  return reply_of(tavrilo::case_update(ctx.app, std::move(input)), case_json);
}

Reply case_get(Context& ctx, const std::string& id) { return reply_of(tavrilo::case_get(ctx.app, id), case_json); }

Reply case_list(Context& ctx, const CaseListInput& input) { return text_reply_of(tavrilo::case_list(ctx.app, input)); }

Reply case_set_clients(Context& ctx, const CaseSetClientsInput& input) {
  return reply_of(tavrilo::case_set_clients(ctx.app, input), case_json);
}

Reply case_archive(Context& ctx, const std::string& id) {
  return reply_of(set_case_archived(ctx.app, id, true), case_json);
}

Reply case_restore(Context& ctx, const std::string& id) {
  return reply_of(set_case_archived(ctx.app, id, false), case_json);
}

Reply case_add_opponent(Context& ctx, const CaseOpponentInput& input) {
  return reply_of(tavrilo::case_add_opponent(ctx.app, input), opponent_json);
}

Reply case_update_opponent(Context& ctx, const CaseOpponentUpdateInput& input) {
  return reply_of(tavrilo::case_update_opponent(ctx.app, input), opponent_json);
}

Status case_remove_opponent(Context& ctx, const std::string& id) {
  return tavrilo::case_remove_opponent(ctx.app, id);
}

}  // namespace tavrilo::commands
