/*
 * Parses a call's JSON text under a size and a depth limit, and wipes the strings held in JSON
 * trees. read_call_json checks size and NUL bytes first; the parser then feeds BoundedBuilder,
 * which counts open levels and hands each event to the DOM builder. The outcome is either the tree
 * or a text saying why there is none.
 */
#include "dispatch/call_json.h"

#include <vector>

#include "base/secret.h"

namespace tavrilo {

namespace {

// nlohmann's own tree builder, refusing to open a level beyond kMaxCallDepth: the
// parse stops there, before the rest of a hostile text is even read.
class BoundedBuilder {
 public:
  explicit BoundedBuilder(ajson& out) : dom_(out, /*allow_exceptions=*/false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(ajson::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(ajson::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(ajson::number_float_t v, const std::string& s) { return dom_.number_float(v, s); }
  bool string(std::string& v) { return dom_.string(v); }
  bool binary(ajson::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return open() && dom_.start_object(n); }
  bool key(std::string& v) { return dom_.key(v); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return open() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return dom_.parse_error(position, token, e);
  }

  const std::string& error() const { return error_; }

 private:
  // The level being opened is counted first: with a limit of 2, `[[` passes and a third `[` fails
  // at depth 3. The message is set here because a stop by returning false raises no parse_error.
  bool open() {
    if (++depth_ <= kMaxCallDepth) return true;
    error_ = "the value nests deeper than " + std::to_string(kMaxCallDepth) + " levels";
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<ajson> dom_;
  std::size_t depth_ = 0;
  std::string error_;
};

template <class J>
void wipe_all(J& root) {
  // An explicit stack instead of recursion: deep nesting uses heap, not call stack.
  std::vector<J*> pending{&root};
  while (!pending.empty()) {
    J* v = pending.back();
    pending.pop_back();
    if (v->is_string()) {
      wipe(v->template get_ref<std::string&>());
    } else if (v->is_structured()) {
      for (auto& e : *v) pending.push_back(&e);
    }
  }
}

}  // namespace

std::variant<ajson, std::string> read_call_json(std::string_view text) {
  if (text.size() > kMaxCallBytes)
    return "the call is larger than " + std::to_string(kMaxCallBytes >> 20) + " MiB";
  // The reader takes a NUL byte for the end of the text; it is no JSON white space.
  if (auto nul = text.find('\0'); nul != std::string_view::npos)
    return "syntax error: a NUL byte at offset " + std::to_string(nul);
  ajson value;
  BoundedBuilder builder(value);
  if (!ajson::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                        /*strict=*/true)) {
    std::string why = builder.error().empty() ? std::string("not JSON") : builder.error();
    // A failed parse leaves the part built so far in `value`, so its strings are wiped too.
    wipe_all(value);
    return why;
  }
  return value;
}

void wipe_strings(ajson& value) { wipe_all(value); }
void wipe_strings(ojson& value) { wipe_all(value); }

WireReply take_wire(Reply& reply) {
  if (reply.text) {
    WireReply wire{reply.ok, std::move(*reply.text), reply.secret};
    // Moving the string out leaves the optional engaged, so it is cleared by hand.
    reply.text.reset();
    return wire;
  }
  WireReply wire = to_wire(reply);
  // to_wire only copied the strings into the wire text; the value still holds the secret.
  if (reply.secret) wipe_all(reply.value);
  return wire;
}

}  // namespace tavrilo
