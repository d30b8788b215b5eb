// The index by text that the long lists find each record's links and next
// hearing through: every text finds its own number, the first of equal texts
// wins (as a map's first insertion does), and a text not listed finds nothing,
// however the texts crowd the table.
#include "db/linked_names.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "support/test_files.h"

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

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Rows of two texts, in the order given.
std::string rows_sql(const Pairs& rows) {
  if (rows.empty()) return "SELECT 'x', 'x' WHERE 0";
  std::string sql = "SELECT column1, column2 FROM (VALUES ";
  for (std::size_t i = 0; i < rows.size(); ++i)
    sql += (i ? ", ('" : "('") + rows[i].first + "', '" + rows[i].second + "')";
  return sql + ")";
}

TEST(LinkedNames, EachRecordFindsItsClientsAndItsTextInOrderOrNot) {
  // What a map per list gave: a record's first run of links (links to no
  // client left out) and the text of its first row, for records in order of
  // id (walked through) or not (looked up), with and without links.
  testing::TempDir dir;
  auto conn = db::create_vault_database(dir.path() / "n.sqlite", DataKey::random());
  ASSERT_TRUE(conn.ok());
  const Pairs clients = {{"c1", "Alef"}, {"c2", "Beh"}, {"c3", "Teh"}};
  struct Case {
    const char* what;
    Pairs links;
    Pairs texts;
  };
  const Case cases[] = {
      {"both in order", {{"r1", "c2"}, {"r1", "c1"}, {"r2", "c3"}, {"r4", "c9"}},
       {{"r0", "t0"}, {"r1", "t1"}, {"r1", "t1 later"}, {"r3", "t3"}, {"r4", "t4"}}},
      {"links out of order", {{"r2", "c3"}, {"r1", "c1"}, {"r2", "c2"}, {"r3", "c1"}},
       {{"r1", "t1"}, {"r2", "t2"}, {"r5", "t5"}}},
      {"texts out of order", {{"r1", "c1"}, {"r2", "c2"}, {"r3", "c3"}},
       {{"r3", "t3"}, {"r1", "t1"}, {"r2", "t2"}, {"r1", "t1 again"}, {"r0", "t0"}, {"r0", "t0 again"}}},
      {"no texts", {{"r1", "c1"}}, {}},
      {"no links", {}, {{"r1", "t1"}, {"r2", "t2"}}},
      {"ids that share a prefix", {{"r", "c1"}, {"r1", "c2"}, {"r10", "c3"}},
       {{"", "empty"}, {"r", "t"}, {"r0", "t0"}, {"r10", "t10"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto client_rows = conn->prepare(rows_sql(clients));
    auto link_rows = conn->prepare(rows_sql(c.links));
    auto text_rows = conn->prepare(rows_sql(c.texts));
    ASSERT_TRUE(client_rows.ok() && link_rows.ok() && text_rows.ok());
    db::LinkedNames names;
    ASSERT_TRUE(names.read(*client_rows, *link_rows, &*text_rows).ok());

    std::map<std::string, std::vector<std::string>> want_clients;
    std::map<std::string, std::string> want_text;
    std::map<std::string, bool> done;
    std::string previous;
    for (const auto& [record, client] : c.links) {
      const bool known = client != "c9";
      if (record != previous && known) done[previous] = true, previous = record;
      if (known && !done[record]) want_clients[record].push_back(client);
    }
    for (const auto& [record, text] : c.texts) want_text.emplace(record, text);
    for (const std::string record : {"", "r", "r0", "r1", "r10", "r2", "r3", "r4", "r5", "r9"}) {
      SCOPED_TRACE(record);
      const db::LinkedNames::Record found = names.find(record);
      std::vector<std::string> got;
      for (std::uint32_t client : found.clients) got.emplace_back(names.id(client));
      EXPECT_EQ(got, want_clients[record]);
      const auto text = want_text.find(record);
      if (text == want_text.end()) {
        EXPECT_FALSE(found.text.has_value());
      } else {
        ASSERT_TRUE(found.text.has_value());
        EXPECT_EQ(*found.text, text->second);
      }
    }
  }
}

}  // namespace
}  // namespace tavrilo
