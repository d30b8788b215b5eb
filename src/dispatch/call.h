// One call from the page and its answer.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tavrilo {

// Results keep the order their members were written in.
using ojson = nlohmann::ordered_json;
// Arguments are read from sorted maps: a key is found in logarithmic time, and of
// two equal keys the last wins.
using ajson = nlohmann::json;

struct Call {
  std::string cmd;
  ajson args = ajson::object();  // the page's argument object (any JSON value reaches decoding)
  bool bytes_payload = false;    // the call carried raw bytes instead of JSON; no command accepts them
  std::string window_label = "main";
};

// The answer to one call: the result, or the rejection (the ErrorBody object, or a
// plain JSON text for argument errors and unknown commands).
//
// A success may come already written as JSON text (`text`, with `value` left
// null): long lists are written straight from their rows, and the text is
// passed on as it is.
//
// A reply that holds a secret (a new recovery key) says so: its strings are
// wiped once its wire text is written, and the wire text once it is sent.
// Other answers hold nothing the database does not, and are left as they are.
struct Reply {
  bool ok = true;
  ojson value;
  std::optional<std::string> text;
  bool secret = false;

  static Reply success(ojson v = nullptr) { return {true, std::move(v), std::nullopt, false}; }
  static Reply success_text(std::string json) { return {true, nullptr, std::move(json), false}; }
  static Reply reject_text(std::string text) { return {false, ojson(std::move(text)), std::nullopt, false}; }
  // A success holding a secret, as a value or as JSON text.
  static Reply secret_success(ojson v) { return {true, std::move(v), std::nullopt, true}; }
  static Reply secret_success_text(std::string json) { return {true, nullptr, std::move(json), true}; }
};

using Responder = std::function<void(Reply)>;

struct App;
// The type of every command handler, for declaring them by the list:
// `CommandHandler client_get, client_list;` declares two functions
// `Reply client_get(const App&, Call&)`.
using CommandHandler = Reply(const App&, Call&);

// The reply as JSON text for the wire: its text, or its value written. A result
// that cannot be written (invalid UTF-8, say) becomes a rejection with the
// writer's error text (a text answer is checked as it is written, see
// base/json_text.h).
struct WireReply {
  bool ok;
  std::string json;
  bool secret = false;  // the text holds a secret: wipe it once sent
};
WireReply to_wire(const Reply& reply);

// The success value as a tree whichever form it came in (a text answer parsed):
// for tests and tools that look into answers, never on the page's path.
ojson reply_value(const Reply& reply);

}  // namespace tavrilo
