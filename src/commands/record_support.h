// What the record commands share: their answers, written as JSON text.
#pragma once

#include "commands/args.h"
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
