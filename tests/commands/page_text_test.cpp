// The bytes of every answer the page reads, as the shell hands them over. The
// shell gives the page each answer as one string converted from UTF-8 up to its
// first NUL byte, and the page reads it with JSON.parse: a text that is not
// UTF-8 arrives as an empty string, a NUL cuts it short, and a raw control
// character inside a string stops the parse ("Unterminated string"), each time
// for a list that exists. So every answer must be UTF-8 throughout with no byte
// below 0x20 (JSON's own escapes for the control characters, \u0000 among
// them), and each text typed into the office must still come back byte for
// byte: the characters at the edges of each UTF-8 length, combining marks,
// joined emoji, the line and paragraph separators, a byte-order mark inside a
// name, the noncharacters, and every control character.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "db/text_fold.h"
#include "support/harness.h"
#include "support/records_fixture.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

using testing::Harness;
using ojson = nlohmann::ordered_json;

// Texts a lawyer may type or paste, each valid UTF-8, with a word of each that
// a search for the record may be typed with.
struct PageTextSample {
  std::string text;
  std::string word;
};

const std::vector<PageTextSample>& page_text_samples() {
  static const std::vector<PageTextSample> samples = {
      {std::string("محمد\0 أحمد", 18), "أحمد"},                             // a NUL inside a name
      {"مُحَمَّد عَلِيّ", "مُحَمَّد"},                                            // Arabic with its marks
      {"Rene\u0301e Zoe\u0308", "zoe\u0308"},                             // combining marks on Latin letters
      {"عائلة 👨‍👩‍👧‍👦 🇪🇬 🏳️‍🌈", "عائلة"},                                    // joined emoji, a flag, a variation selector
      {"سطر\u2028فاصل\u2029فقرة", "فقرة"},                                 // the line and paragraph separators
      {"\uFEFFاسم\uFEFF", "اسم"},                                         // a byte-order mark at both ends
      {"\uFFFE\uFFFF \U0010FFFF \U0001D49C", "\U0001D49C"},               // noncharacters, the last code point, a math letter
      {"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFD\U00010000", "\uE000"},  // the edges of each UTF-8 length
      {"next\u0085line, \u200F rtl mark, \u200B zero width", "zero"},      // C1 and invisible characters
      {[] {
         std::string every = "ctl:";
         for (int c = 1; c < 0x20; ++c) every += static_cast<char>(c);
         return every + " end";
       }(),
       "end"},
      // A long Arabic text ending in a four-byte character.
      {[] {
         std::string long_text;
         for (int i = 0; i < 700; ++i) long_text += "نص";
         return long_text + " 😀";
       }(),
       "😀"},
  };
  return samples;
}

// Why the text could not be handed to the page whole, or "" when it can.
std::string page_text_fault(const std::string& text) {
  if (!db::is_valid_utf8(text)) return "not UTF-8";
  for (std::size_t i = 0; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) < 0x20)
      return "a raw control byte " + std::to_string(static_cast<unsigned char>(text[i])) + " at " + std::to_string(i);
  return "";
}

TEST(PageText, EveryAnswerIsWholeUtf8WithoutRawControlBytesAndGivesEachTextBack) {
  Harness h;
  testing::init_vault(h);
  const auto& samples = page_text_samples();

  // Each sample is a client's name, a case's subject, an opponent's name, a
  // power of attorney's notary office, a hearing's and a task's texts, money's
  // notes; the numbers carry the sample too, since a search reads them first.
  std::vector<std::string> clients, cases, hearings;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::string& t = samples[i].text;
    const std::string n = std::to_string(i);
    clients.push_back(testing::make_client(h, "C-" + n + t, t, {{"notes", t}, {"address", t}}));
    cases.push_back(testing::make_case(h, "K-" + n + t, {clients.back()}, {{"subject", t}, {"courtName", t}}));
    ASSERT_TRUE(h.call("case_add_opponent", {{"input", {{"caseId", cases.back()}, {"fullName", t}, {"notes", t}}}}).ok);
    ASSERT_TRUE(h.call("power_of_attorney_create", {{"input",
                                                     {{"internalSequence", "P-" + n + t},
                                                      {"notaryOffice", t},
                                                      {"clientIds", {clients.back()}},
                                                      {"lawyers", {{{"fullName", t}}}}}}})
                    .ok);
    Reply hearing = h.call("hearing_create", {{"input",
                                               {{"caseId", cases.back()},
                                                {"hearingDate", "2026-01-1" + std::to_string(i % 10)},
                                                {"location", t},
                                                {"notes", t}}}});
    ASSERT_TRUE(hearing.ok) << hearing.value.dump();
    hearings.push_back(hearing.value["id"]);
    ASSERT_TRUE(h.call("task_create", {{"input",
                                        {{"caseId", cases.back()},
                                         {"title", t},
                                         {"details", t},
                                         {"dueDate", "2026-01-1" + std::to_string(i % 10)}}}})
                    .ok);
    ASSERT_TRUE(h.call("payment_save", {{"input",
                                         {{"caseId", cases.back()},
                                          {"payerClientId", clients.back()},
                                          {"amountMinor", 100},
                                          {"paymentDate", "2026-01-10"},
                                          {"notes", t}}}})
                    .ok);
    ASSERT_TRUE(h.call("expense_save", {{"input",
                                         {{"caseId", cases.back()},
                                          {"amountMinor", 5},
                                          {"expenseDate", "2026-01-10"},
                                          {"expenseType", "OTHER"},
                                          {"notes", t}}}})
                    .ok);
  }

  struct Read {
    std::string cmd;
    ojson args;
  };
  std::vector<Read> reads = {
      {"client_list", {{"input", {{"includeArchived", true}}}}},
      {"case_list", {{"input", {{"includeArchived", true}}}}},
      {"power_of_attorney_list", {{"input", {{"includeArchived", true}}}}},
      {"hearing_list", {{"input", ojson::object()}}},
      {"hearing_list", {{"input", {{"fromDate", "2026-01-12"}}}}},
      {"hearing_dates", {{"input", {{"toDate", "2026-01-19"}}}}},
      {"task_list", {{"input", {{"view", "ALL"}, {"referenceDate", "2026-01-12"}}}}},
      {"task_list", {{"input", {{"view", "OVERDUE"}, {"referenceDate", "2026-01-12"}}}}},
      {"dashboard_get_summary", {{"today", "2026-01-12"}}},
      {"payment_list", {{"input", ojson::object()}}},
      {"expense_list", {{"input", ojson::object()}}},
      {"profile_get", ojson::object()},
      {"settings_get", ojson::object()},
  };
  for (const auto& id : clients) reads.push_back({"client_get", {{"id", id}}});
  for (const auto& id : cases) {
    reads.push_back({"case_get", {{"id", id}}});
    reads.push_back({"finance_case_summary", {{"id", id}}});
  }
  for (const auto& id : hearings) reads.push_back({"hearing_get", {{"id", id}}});

  for (const auto& r : reads) {
    const WireReply wire = h.call_wire(r.cmd, r.args);
    ASSERT_TRUE(wire.ok) << r.cmd << " " << r.args.dump() << ": " << wire.json.substr(0, 300);
    EXPECT_EQ(page_text_fault(wire.json), "") << r.cmd << " " << r.args.dump();
    EXPECT_FALSE(ojson::parse(wire.json, nullptr, false).is_discarded()) << r.cmd << " " << r.args.dump();
  }

  // Each text comes back as it was typed, and a word of it finds its record.
  auto ids_of = [](const ojson& list, const char* key) {
    std::set<std::string> ids;
    if (!list.is_array()) return ids;
    for (const auto& e : list) ids.insert(e[key].get<std::string>());
    return ids;
  };
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::string& t = samples[i].text;
    const std::string shown = ojson(t).dump();
    const ojson client = h.call("client_get", {{"id", clients[i]}}).value;
    EXPECT_EQ(client["fullName"], t) << shown;
    EXPECT_EQ(client["notes"], t) << shown;
    const ojson kase = h.call("case_get", {{"id", cases[i]}}).value;
    EXPECT_EQ(kase["subject"], t) << shown;
    EXPECT_EQ(kase["opponents"][0]["fullName"], t) << shown;
    EXPECT_EQ(h.call("hearing_get", {{"id", hearings[i]}}).value["notes"], t) << shown;
    for (const std::string& query : {t, samples[i].word}) {
      const std::string asked = ojson(query).dump();
      EXPECT_TRUE(ids_of(h.call("search_global", {{"query", query}}).value, "entityId").count(clients[i]))
          << "search for " << asked << " misses " << shown;
      EXPECT_TRUE(ids_of(h.call("client_list", {{"input", {{"query", query}}}}).value, "id").count(clients[i]))
          << "client list for " << asked << " misses " << shown;
      EXPECT_TRUE(ids_of(h.call("case_list", {{"input", {{"query", query}}}}).value, "id").count(cases[i]))
          << "case list for " << asked << " misses " << shown;
    }
  }
}

}  // namespace
}  // namespace tavrilo
