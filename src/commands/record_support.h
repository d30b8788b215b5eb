// What the record commands share: their answers, written as JSON text.
#pragma once

#include "commands/args.h"
#include "commands/frame.h"
#include "commands/json_fields.h"
#include "dispatch/call.h"
#include "commands/support.h"

namespace tavrilo {

// A command's record as its answer, written as JSON text by the record's
// write_json, or the error object.
template <class T>
Reply text_reply_of(const Result<T>& result) {
  if (!result.ok()) return error_reply(result.error());
  return to_reply(Result<JsonText>(commands::answer_json(result.value())));
}

}  // namespace tavrilo

namespace tavrilo::commands {

// The work of an archive or a restore command: the record's service sets its
// archived state (`archive`: true archives, false restores) and the answer is
// the record as it then stands.
//   row("client_archive", Sync, kGated, id_arg, archived_by<set_client_archived, true>)
template <auto Service, bool archive>
struct ArchivedBy {
  Reply operator()(Context& ctx, const std::string& id) const {
    return text_reply_of(Service(ctx.app, id, archive));
  }
};
template <auto Service, bool archive>
inline constexpr ArchivedBy<Service, archive> archived_by{};

}  // namespace tavrilo::commands
