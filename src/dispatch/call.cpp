#include "dispatch/call.h"

namespace tavrilo {

WireReply to_wire(const Reply& reply) {
  try {
    return {reply.ok, reply.value.dump()};
  } catch (const nlohmann::json::exception& e) {
    return {false, ojson(std::string(e.what())).dump(-1, ' ', false, ojson::error_handler_t::replace)};
  }
}

}  // namespace tavrilo
