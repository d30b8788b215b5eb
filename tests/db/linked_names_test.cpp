// The index by text that the long lists find each record's links and next
// hearing through: every text finds its own number, the first of equal texts
// wins (as a map's first insertion does), and a text not listed finds nothing,
// however the texts crowd the table.
#include "db/linked_names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tavrilo {
namespace {

// What the index must agree with: the first number of each text.
std::map<std::string, std::uint32_t> first_numbers_of(const std::vector<std::string>& texts) {
  std::map<std::string, std::uint32_t> first;
  for (std::size_t i = 0; i < texts.size(); ++i) first.emplace(texts[i], static_cast<std::uint32_t>(i));
  return first;
}

void expect_index_agrees(const std::vector<std::string>& texts, const std::vector<std::string>& absent) {
  db::TextIndex index;
  index.build(std::vector<std::string_view>(texts.begin(), texts.end()));
  for (const auto& [text, number] : first_numbers_of(texts)) {
    const auto found = index.find(text);
    ASSERT_TRUE(found.has_value()) << "missing: " << text;
    EXPECT_EQ(*found, number) << text;
  }
  for (const std::string& text : absent) EXPECT_FALSE(index.find(text).has_value()) << text;
}

TEST(TextIndex, FindsTheFirstNumberOfEachTextAndNothingElse) {
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    std::vector<std::string> absent;
  };
  const std::string id = "3f2b8c1e-9d4a-4e7b-8c2d-1a5e6f7b8c9d";
  const Case cases[] = {
      {"no texts", {}, {"", id}},
      {"one id", {id}, {"", id.substr(0, 35), id + "0"}},
      {"the empty text among others", {"", "a", "b"}, {"c", " "}},
      {"equal texts: the first is found", {"a", "b", "a", "b", "a"}, {"ab", "ba"}},
      {"texts that differ in one byte", {"case-01", "case-02", "case-10", "Case-01"}, {"case-1", "CASE-01"}},
      {"Arabic and bytes that are not UTF-8", {"محمد", "محمود", std::string("\xff\xfe", 2), std::string("a\0b", 3)},
       {"محمّد", std::string("a", 1), std::string("a\0c", 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_index_agrees(c.texts, c.absent);
  }
}

TEST(TextIndex, AgreesWithAMapOverAnOfficeOfIdsAndTheirDuplicates) {
  // Many short ids fill the table to its limit and probe past each other; every
  // fifth one repeats an earlier id, which must keep the earlier number.
  std::vector<std::string> texts, absent;
  for (int i = 0; i < 20'000; ++i) {
    texts.push_back(i % 5 == 4 ? texts[static_cast<std::size_t>(i / 2)] : "c" + std::to_string(i));
    absent.push_back("d" + std::to_string(i));
  }
  expect_index_agrees(texts, absent);
}

}  // namespace
}  // namespace tavrilo
