// The strict reader of the vault's own files: nothing after the value but white
// space, to the last byte of the text.
#include "base/strict_json.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrilo {
namespace {

TEST(StrictJson, NothingButWhiteSpaceAfterTheValueToTheLastByte) {
  for (const char* text : {"{}", " {\"a\":[1,2]}\r\n\t ", "[]", "0", "\"\\u0000\""}) {
    EXPECT_TRUE(parse_strict_json(text).has_value()) << text;
  }
  using namespace std::string_literals;
  for (const std::string& text : {"{}\0"s, "{}\0{{{"s, "{\"a\":1}\n\0garbage"s, "\0{}"s, "{\"a\0\":1}"s, "[1,\0 2]"s,
                                 "{} x"s, "{}{}"s, "\xEF\xBB\xBF{}"s, "{\"a\":1,\"a\":1}"s, ""s}) {
    EXPECT_FALSE(parse_strict_json(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace tavrilo
