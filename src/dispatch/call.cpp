/*
 * Both conversions take a reply's ready JSON text ahead of its value.
 */
#include "dispatch/call.h"

namespace tavrilo {

WireReply to_wire(const Reply& reply) {
  if (reply.text) return {reply.ok, *reply.text, reply.secret};
  try {
    return {reply.ok, reply.value.dump(), reply.secret};
  } catch (const nlohmann::json::exception& e) {
    // With `replace`, invalid UTF-8 in the message cannot make this second dump throw.
    return {false, ojson(std::string(e.what())).dump(-1, ' ', false, ojson::error_handler_t::replace), false};
  }
}

ojson reply_value(const Reply& reply) { return reply.text ? ojson::parse(*reply.text) : reply.value; }

}  // namespace tavrilo
