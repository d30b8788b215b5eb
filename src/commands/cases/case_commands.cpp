/*
 * Forwards each case command to the function of the same name in the enclosing tavrilo namespace
 * and wraps what comes back as a reply. The calls are qualified because a plain case_create would
 * find the wrapper itself here.
 */
#include "commands/cases/case_commands.h"

#include "commands/cases/case_records.h"
#include "commands/record_support.h"

namespace tavrilo::commands {

// The record is handed over as an rvalue, so a caller must not rely on its contents after this
// returns.
Reply case_create(Context& ctx, CaseCreateInput& input) {
  return text_reply_of(tavrilo::case_create(ctx.app, std::move(input)));
}

Reply case_update(Context& ctx, CaseUpdateInput& input) {
  return text_reply_of(tavrilo::case_update(ctx.app, std::move(input)));
}

Reply case_get(Context& ctx, const std::string& id) { return text_reply_of(tavrilo::case_get(ctx.app, id)); }

Reply case_list(Context& ctx, const CaseListInput& input) { return to_reply(tavrilo::case_list(ctx.app, input)); }

Reply case_set_clients(Context& ctx, const CaseSetClientsInput& input) {
  return text_reply_of(tavrilo::case_set_clients(ctx.app, input));
}

Reply case_add_opponent(Context& ctx, const CaseOpponentInput& input) {
  return text_reply_of(tavrilo::case_add_opponent(ctx.app, input));
}

Reply case_update_opponent(Context& ctx, const CaseOpponentUpdateInput& input) {
  return text_reply_of(tavrilo::case_update_opponent(ctx.app, input));
}

Status case_remove_opponent(Context& ctx, const std::string& id) {
  return tavrilo::case_remove_opponent(ctx.app, id);
}

}  // namespace tavrilo::commands
