// The work of a command that only hands the session's database and its decoded
// argument to a service: the table's row names the service itself, and the
// answer is what the service gives, in one of three forms.
//
//   row("payment_save", Sync, kDatabase, input_arg(...), answer_of<save_payment>)
//       the service returns a record; it is answered as the page's JSON text
//   row("payment_list", Sync, kDatabase, input_arg(...), written_by<write_payments>)
//       the service writes a list straight into the answer's text as it steps its rows
//   row("payment_delete", Sync, kDatabase, id_arg, done_by<remove_payment>)
//       the service changes something and answers nothing (null)
//
// Only a row whose frame opens the database (kDatabase) may use them. A command
// that does more than that call (a dialog, a second service, a check of its
// own) keeps a handler of its own in its area.
#pragma once

#include "base/json_text.h"
#include "base/result.h"
#include "commands/frame.h"
#include "commands/json_fields.h"

namespace tavrilo::commands {

template <auto Service>
struct AnswerOf {
  template <class V>
  Result<JsonText> operator()(Context& ctx, const V& arg) const {
    QX_ASSIGN(auto record, Service(ctx.db(), arg));
    return answer_json(record);
  }
};
template <auto Service>
inline constexpr AnswerOf<Service> answer_of{};

template <auto Writer>
struct WrittenBy {
  template <class V>
  Result<JsonText> operator()(Context& ctx, const V& arg) const {
    JsonText out = JsonText::for_answer();
    QX_TRY(Writer(ctx.db(), arg, out));
    return out;
  }
};
template <auto Writer>
inline constexpr WrittenBy<Writer> written_by{};

template <auto Service>
struct DoneBy {
  template <class V>
  Status operator()(Context& ctx, const V& arg) const {
    return Service(ctx.db(), arg);
  }
};
template <auto Service>
inline constexpr DoneBy<Service> done_by{};

}  // namespace tavrilo::commands
