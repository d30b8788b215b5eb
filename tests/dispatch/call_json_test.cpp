// Reading a call's text and wiping what it leaves: the bounds that keep hostile
// input from crashing the process, and the wipe that leaves no password behind.
#include "dispatch/call_json.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "dispatch/dispatcher.h"
#include "support/harness.h"

namespace tavrilo {
namespace {

std::string nested(std::size_t depth, const char* open, const char* close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += "0";
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

std::string reason(const std::string& text) {
  auto r = read_call_json(text);
  return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : "";
}

TEST(CallJson, ReadsOneValueWithinItsBounds) {
  EXPECT_EQ(reason(nested(kMaxCallDepth, "[", "]")), "");
  EXPECT_EQ(reason(nested(kMaxCallDepth, "{\"a\":", "}")), "");
  EXPECT_EQ(reason(" \t{\"cmd\":\"x\"}\r\n "), "");
  const std::string deep = "the value nests deeper than 128 levels";
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> refused = {
      {nested(kMaxCallDepth + 1, "[", "]"), deep},
      {nested(kMaxCallDepth + 1, "{\"a\":", "}"), deep},
      {nested(50000, "[", "]"), deep},
      {nested(50000, "{\"a\":", "}"), deep},
      {"[" + nested(200, "[", "]"), deep},  // refused before the missing end is seen
      {std::string("{\"cmd\":\"app_lock\"}\0{{{", 22), "syntax error: a NUL byte at offset 18"},
      {std::string("{\"cmd\":\"a\0b\"}", 13), "syntax error: a NUL byte at offset 9"},
      {std::string("1\0", 2), "syntax error: a NUL byte at offset 1"},
      {"\"" + std::string(kMaxCallBytes - 1, 'x') + "\"", "the call is larger than 64 MiB"},
  };
  for (const Case& c : refused) EXPECT_EQ(reason(c.text), c.expected) << c.text.substr(0, 40);
  for (const char* text : {"{} x", "{}{}", "", "[1,]", "{\"a\"}"}) {
    const std::string why = reason(text);
    EXPECT_NE(why.find("parse error"), std::string::npos) << text << ": " << why;
  }
  EXPECT_EQ(reason("\"" + std::string(std::size_t{1} << 20, 'x') + "\""), "");
}

TEST(CallJson, ObjectsAreSortedMapsAndTheLastEqualKeyWins) {
  auto r = read_call_json(R"({"b":1,"a":{"x":1,"x":2},"b":3})");
  ASSERT_TRUE(std::holds_alternative<ajson>(r));
  const ajson& v = std::get<ajson>(r);
  EXPECT_EQ(v.dump(), R"({"a":{"x":2},"b":3})");
  std::string many = "{";
  for (int i = 0; i < 200000; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  many += "\"k7\":\"last\"}";
  auto big = read_call_json(many);
  ASSERT_TRUE(std::holds_alternative<ajson>(big));
  EXPECT_EQ(std::get<ajson>(big).size(), 200000u);
  EXPECT_EQ(std::get<ajson>(big)["k7"], "last");
}

TEST(CallJson, WipeReachesEveryStringAtAnyDepthWithoutRecursion) {
  ajson root = ajson::array();
  ajson* at = &root;
  for (int i = 0; i < 200000; ++i) {
    at->push_back(ajson::object());
    at = &at->back();
    (*at)["password"] = "secret-" + std::to_string(i);
    (*at)["next"] = ajson::array();
    at = &(*at)["next"];
  }
  const std::string* deepest_buffer = nullptr;
  at->push_back("the deepest secret");
  deepest_buffer = &at->back().get_ref<const std::string&>();
  wipe_strings(root);
  EXPECT_TRUE(deepest_buffer->empty());
  // Walked without recursion here too: writing the value out would recurse.
  std::size_t left = 0;
  std::vector<const ajson*> pending{&root};
  while (!pending.empty()) {
    const ajson* v = pending.back();
    pending.pop_back();
    if (v->is_string() && !v->get_ref<const std::string&>().empty()) ++left;
    if (v->is_structured())
      for (const auto& e : *v) pending.push_back(&e);
  }
  EXPECT_EQ(left, 0u);
}

TEST(CallJson, TakingTheWireTextWipesTheReply) {
  Reply reply = Reply::secret_success(ojson{{"recoveryKey", "0123456789abcdef"}, {"list", {"a", ojson{{"k", "v"}}}}});
  WireReply wire = take_wire(reply);
  EXPECT_TRUE(wire.ok);
  EXPECT_TRUE(wire.secret);
  EXPECT_EQ(wire.json, R"({"recoveryKey":"0123456789abcdef","list":["a",{"k":"v"}]})");
  EXPECT_EQ(reply.value.dump(), R"({"recoveryKey":"","list":["",{"k":""}]})");

  // An answer without a secret is left as it is, and its wire text need not be wiped.
  Reply plain = Reply::success(ojson{{"fullName", "Mona"}});
  WireReply plain_wire = take_wire(plain);
  EXPECT_FALSE(plain_wire.secret);
  EXPECT_EQ(plain_wire.json, R"({"fullName":"Mona"})");
  EXPECT_EQ(plain.value.dump(), R"({"fullName":"Mona"})");
  // An answer already written as text is passed on as it is.
  Reply text = Reply::success_text(R"([{"id":"a"}])");
  WireReply text_wire = take_wire(text);
  EXPECT_TRUE(text_wire.ok);
  EXPECT_FALSE(text_wire.secret);
  EXPECT_EQ(text_wire.json, R"([{"id":"a"}])");
}

// The commands that answer with a new recovery key say that their reply holds a
// secret, so the wire wipes it; the other answers of the same session do not.
TEST(CallJson, TheRepliesWithANewRecoveryKeyAreWiped) {
  testing::Harness h;
  struct Case {
    std::string cmd;
    ajson args;
    bool secret;
  };
  const std::vector<Case> cases = {
      {"app_initialize", {{"input", {{"password", "correct horse battery"}, {"fullName", "M"}, {"language", "ar"}}}}, true},
      {"app_replace_recovery_key", {{"currentPassword", "correct horse battery"}}, true},
      {"app_get_status", ajson::object(), false},
      {"client_list", {{"input", ajson::object()}}, false},
  };
  for (const auto& c : cases) {
    Call call;
    call.cmd = c.cmd;
    call.args = c.args;
    Reply r = h.application().dispatcher().call_and_wait(std::move(call));
    ASSERT_TRUE(r.ok) << c.cmd << " " << to_wire(r).json;
    EXPECT_EQ(r.secret, c.secret) << c.cmd;
    const std::string before = r.value.dump();
    WireReply wire = take_wire(r);
    EXPECT_EQ(wire.secret, c.secret) << c.cmd;
    if (c.secret) {
      const std::string key = ojson::parse(wire.json)["recoveryKey"];
      EXPECT_GT(key.size(), 20u) << c.cmd;
      // Nothing of the key is left in the reply, whichever form it came in.
      EXPECT_EQ(to_wire(r).json.find(key), std::string::npos) << c.cmd;
      EXPECT_TRUE(!r.text.has_value() || r.text->empty()) << c.cmd;
    } else {
      EXPECT_EQ(r.value.dump(), before) << c.cmd;
    }
  }
}

// The dispatcher wipes the argument strings after every command: a value nested
// far deeper than the page ever sends (built here without the reader's bound)
// must not exhaust the command thread's stack.
TEST(CallJson, TheDispatcherWipesArgumentsOfAnyDepth) {
  testing::Harness h;
  Call call;
  call.cmd = "app_unlock";
  call.args = ajson::array();
  ajson* at = &call.args;
  for (int i = 0; i < 300000; ++i) {
    at->push_back(ajson::array());
    at = &at->back();
  }
  at->push_back("secret");
  Reply r = h.application().dispatcher().call_and_wait(std::move(call));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, "invalid args `password` for command `app_unlock`: command app_unlock missing required key password");
  EXPECT_TRUE(h.call("app_lock").ok);
}

}  // namespace
}  // namespace tavrilo
