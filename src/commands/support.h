// Turning a command's result into the page's answer: its JSON text, or the
// error object. The frame that runs every command is commands/frame.h.
#pragma once

#include <utility>

#include "base/error.h"
#include "base/json_text.h"
#include "base/result.h"
#include "dispatch/call.h"

namespace tavrilo {

inline Reply error_reply(const AppError& error) { return Reply{false, app_error_to_invoke_error(error), std::nullopt, false}; }

inline Reply to_reply(const Status& status) { return status.ok() ? Reply::success() : error_reply(status.error()); }

// An answer written as JSON text; a text of the records that is not UTF-8 is
// the rejection the writer's error makes, as when a value is written for the wire.
inline Reply to_reply(Result<JsonText>&& result) {
  if (!result.ok()) return error_reply(result.error());
  if (result.value().failed()) return Reply::reject_text(*result.value().error());
  return Reply::success_text(result.value().take());
}

inline Reply to_reply(const Reply& reply) { return reply; }
inline Reply to_reply(Reply&& reply) { return std::move(reply); }

}  // namespace tavrilo
