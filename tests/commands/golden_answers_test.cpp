// The wire text of every answer the page reads, byte for byte: a small office is
// made through the dispatcher (names in Arabic, with quotes, backslashes, control
// characters and emoji; active and archived records; hearings with decisions and
// follow-ups; tasks of every state; money; a document), and each answer, as the
// page receives it, is compared with tests/commands/golden/answers.txt.
//
// Only what differs from run to run is rewritten before the comparison: each
// distinct UUID becomes <id-N> in the order of its first appearance, and each
// timestamp of the moment of writing (YYYY-MM-DDTHH:MM:SS with its fraction and
// zone) becomes <now>. A list made only of ids (a power of attorney's cases)
// comes in the order of the ids themselves, random from run to run, so its
// <id-N> are put in the order of N. A backup's size, a few bytes apart from
// run to run, is named only where an answer gives exactly the size of the file
// written, and a new recovery key where its answer gives it. Every other byte
// is compared.
//
// After a deliberate change of an answer, rewrite the file with
//   QX_UPDATE_GOLDEN=1 build/bin/core_tests --gtest_filter='GoldenAnswers.*'
// and read its diff before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "commands/support.h"
#include "support/harness.h"
#include "support/records_fixture.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::Harness;
using ojson = nlohmann::ordered_json;

// The wire texts of the calls, one block per call, normalised as a whole so that
// an id keeps its number across the answers that name it.
class GoldenTranscript {
 public:
  explicit GoldenTranscript(Harness& h) : h_(h) {}

  // Calls the command and keeps its answer's text; the answer, read back, for
  // the fixture's next steps. A rejection is an answer too, kept when expected.
  ojson call(const std::string& cmd, const ojson& args = ojson::object(), bool expect_ok = true) {
    WireReply wire = h_.call_wire(cmd, args);
    text_ += "== " + cmd + " " + args.dump() + "\n" + (wire.ok ? "ok " : "err ") + wire.json + "\n";
    EXPECT_TRUE(wire.ok || !expect_ok) << cmd << " " << args.dump() << ": " << wire.json;
    return wire.ok ? ojson::parse(wire.json) : ojson(nullptr);
  }
  // The answer's id.
  std::string make(const std::string& cmd, const ojson& args) {
    ojson v = call(cmd, args);
    return v.is_object() && v.contains("id") ? v["id"].get<std::string>() : "";
  }

  // A value that differs from run to run but is known to the test (the size of
  // a file just written): its exact text is written as `name`.
  void name_value(std::string text, std::string name) { named_.emplace_back(std::move(text), std::move(name)); }

  std::string normalised() const {
    static const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    static const std::regex kNow(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})?)");
    std::map<std::string, std::string> names;
    std::string out;
    auto last = text_.cbegin();
    for (std::sregex_iterator it(text_.begin(), text_.end(), kUuid), end; it != end; ++it) {
      out.append(last, (*it)[0].first);
      auto [name, fresh] = names.try_emplace(it->str(), "<id-" + std::to_string(names.size() + 1) + ">");
      out += name->second;
      last = (*it)[0].second;
    }
    out.append(last, text_.cend());
    for (const auto& [text, name] : named_)
      for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + name.size()))
        out.replace(at, text.size(), name);
    out = std::regex_replace(out, kNow, "<now>");
    static const std::regex kIdList(R"(\["<id-\d+>"(,"<id-\d+>")+\])");
    static const std::regex kIdNumber(R"(\d+)");
    std::string sorted;
    last = out.cbegin();
    for (std::sregex_iterator it(out.begin(), out.end(), kIdList), end; it != end; ++it) {
      sorted.append(last, (*it)[0].first);
      std::vector<int> numbers;
      const std::string list = it->str();
      for (std::sregex_iterator n(list.begin(), list.end(), kIdNumber); n != std::sregex_iterator(); ++n)
        numbers.push_back(std::stoi(n->str()));
      std::sort(numbers.begin(), numbers.end());
      std::string joined;
      for (int n : numbers) joined += (joined.empty() ? "[" : ",") + std::string("\"<id-") + std::to_string(n) + ">\"";
      sorted += joined + "]";
      last = (*it)[0].second;
    }
    sorted.append(last, out.cend());
    return sorted;
  }

 private:
  Harness& h_;
  std::string text_;
  std::vector<std::pair<std::string, std::string>> named_;
};

// The office: every record kind the page reads, with the texts that test the
// writing of JSON (escapes, control characters, characters beyond the BMP).
void make_office(GoldenTranscript& t, Harness& h, const fs::path& files) {
  t.call("settings_update", {{"input",
                              {{"language", "ar"},
                               {"theme", "dark"},
                               {"dateFormat", "dd/MM/yyyy"},
                               {"weekStartsOn", 6},
                               {"lockTimeoutMinutes", 15},
                               {"keepRunningInTray", true}}}});
  t.call("profile_update", {{"profile",
                             {{"fullName", "منى عادل"},
                              {"barNumber", "12/345"},
                              {"phone", nullptr},
                              {"officeAddress", "القاهرة \"وسط البلد\""},
                              {"defaultCurrency", "EGP"}}}});

  const std::string c1 = t.make("client_create", {{"input",
                                                   {{"internalNumber", "C-001"},
                                                    {"fullName", "محمد أحمد علي"},
                                                    {"nationalId", "29801011234567"},
                                                    {"primaryPhone", "+20 100 000 0000"},
                                                    {"email", "m@example.invalid"},
                                                    {"address", "الجيزة، شارع الهرم / 12"},
                                                    {"notes", "سطر أول\nسطر ثان"}}}});
  const std::string c2 = t.make("client_create", {{"input",
                                                   {{"internalNumber", "C-002"},
                                                    {"fullName", "Sara \"Quote\" Back\\slash"},
                                                    {"notes", std::string("ctl:\x01\x02\x1f\x7f tab\t cr\r bs\b ff\f ") +
                                                                  "emoji 😀 rtl\u200f end"}}}});
  const std::string c3 = t.make("client_create", {{"input",
                                                   {{"internalNumber", "C-003"},
                                                    {"fullName", "شركة النيل، فرع الجيزة 🏛"},
                                                    {"confirmDuplicate", true}}}});
  t.call("client_update", {{"input",
                            {{"id", c3},
                             {"internalNumber", "C-003"},
                             {"fullName", "شركة النيل، فرع الجيزة 🏛"},
                             {"primaryPhone", " 0101 "}}}});

  // One client to a case: a case list's client names come in the order of the
  // clients' random ids.
  const std::string k1 = t.make(
      "case_create",
      {{"input", testing::case_input("K-001", {c1},
                                     {{"officialNumber", "1234"},
                                      {"officialYear", 2025},
                                      {"judicialYear", 70},
                                      {"caseType", "مدني"},
                                      {"litigationDegree", "FIRST_INSTANCE"},
                                      {"courtName", "محكمة الجيزة"},
                                      {"circuitName", "الدائرة 5"},
                                      {"filedOn", "2025-03-01"},
                                      {"subject", "نزاع \"إيجار\""},
                                      {"notes", "a\\b"}})}});
  const std::string k2 = t.make("case_create", {{"input", testing::case_input("K-002", {c3})}});
  const std::string k3 = t.make("case_create", {{"input", testing::case_input("K-003", {c2}, {{"status", "CLOSED"},
                                                                                             {"closedOn", "2025-12-01"}})}});
  t.call("case_set_clients",
         {{"input", {{"caseId", k2}, {"clients", {{{"clientId", c3}, {"legalCapacity", "مدعي"}, {"notes", "n"}}}}}}});
  const std::string op1 = t.make("case_add_opponent", {{"input",
                                                        {{"caseId", k1},
                                                         {"fullName", "خالد محمود"},
                                                         {"legalCapacity", "مدعى عليه"},
                                                         {"lawyerName", "أ. سمير"},
                                                         {"phone", "0100"},
                                                         {"address", "المعادي"},
                                                         {"notes", "x\ty"}}}});
  t.make("case_add_opponent", {{"input", {{"caseId", k1}, {"fullName", "Opp \"Two\""}}}});
  t.call("case_update_opponent", {{"input", {{"id", op1}, {"fullName", "خالد محمود حسن"}}}});
  t.call("case_archive", {{"id", k3}});

  t.make("power_of_attorney_create",
                                {{"input",
                                  {{"internalSequence", "P-001"},
                                   {"officialNumber", "77"},
                                   {"issueYear", 2024},
                                   {"issueDate", "2024-05-06"},
                                   {"notaryOffice", "توثيق الدقي"},
                                   {"notes", "\"عام\""},
                                   {"clientIds", {c1}},
                                   {"lawyers", {{{"fullName", "منى عادل"}, {"barNumber", "12/345"}},
                                                {{"fullName", "Lawyer \\ Two"}, {"notes", "n"}}}}}}});
  const std::string p2 = t.make("power_of_attorney_create",
                                {{"input", {{"internalSequence", "P-002"}, {"clientIds", {c2, c3}}, {"lawyers", ojson::array()}}}});
  t.call("power_of_attorney_archive", {{"id", p2}});

  const std::string h1 = t.make("hearing_create", {{"input",
                                                    {{"caseId", k1},
                                                     {"hearingDate", "2026-01-10"},
                                                     {"hearingTime", "09:30"},
                                                     {"hearingType", "مرافعة"},
                                                     {"location", "قاعة 3"},
                                                     {"circuitName", "الدائرة 5"},
                                                     {"requiredDocuments", "صورة العقد\nإيصال"},
                                                     {"notes", "\"مهم\""}}}});
  t.call("hearing_record_decision", {{"input",
                                      {{"id", h1},
                                       {"decisionText", "التأجيل للإطلاع"},
                                       {"nextHearing", {{"caseId", k1}, {"hearingDate", "2026-02-14"}, {"hearingTime", "10:00"}}}}}});
  const std::string h3 = t.make("hearing_create", {{"input", {{"caseId", k2}, {"hearingDate", "2026-01-20"}}}});
  t.call("hearing_update", {{"input", {{"id", h3}, {"caseId", k2}, {"hearingDate", "2026-01-20"}, {"location", "b\\c"}}}});
  t.make("hearing_create", {{"input", {{"caseId", k2}, {"hearingDate", "2026-03-01"}, {"hearingTime", "11:15"}}}});
  const std::string h5 = t.make("hearing_create", {{"input", {{"caseId", k1}, {"hearingDate", "2025-12-01"}}}});
  t.call("hearing_record_decision", {{"input", {{"id", h5}, {"decisionText", nullptr}, {"nextHearing", nullptr}}}});

  t.make("task_create", {{"input", {{"caseId", k1}, {"title", "تقديم مذكرة"}, {"details", "d\"1\""}, {"dueDate", "2026-01-10"}}}});
  t.make("task_create", {{"input", {{"clientId", c2}, {"title", "Call \\ back"}, {"notes", "😀"}, {"dueDate", "2026-01-05"}}}});
  t.make("task_create", {{"input", {{"title", "مهمة قادمة"}, {"dueDate", "2026-02-01"}}}});
  const std::string t4 = t.make("task_create", {{"input", {{"caseId", k2}, {"title", "Done"}, {"dueDate", "2026-01-01"}}}});
  t.call("task_complete", {{"id", t4}});
  const std::string t5 = t.make("task_create", {{"input", {{"clientId", c1}, {"title", "Reopened"}, {"dueDate", "2026-01-09"}}}});
  t.call("task_complete", {{"id", t5}});
  t.call("task_reopen", {{"id", t5}});
  t.call("task_update", {{"input", {{"id", t5}, {"clientId", c1}, {"title", "Reopened\u0001"}, {"dueDate", "2026-01-09"}}}});

  t.call("fee_agreement_save", {{"input", {{"caseId", k1}, {"amountMinor", 1500000}, {"agreementDate", "2025-03-01"}, {"notes", "أتعاب"}}}});
  t.call("fee_agreement_save", {{"input", {{"caseId", k2}, {"amountMinor", 700}}}});
  t.make("payment_save", {{"input", {{"caseId", k1}, {"payerClientId", c1}, {"amountMinor", 500000}, {"paymentDate", "2025-04-01"}, {"paymentMethod", "CASH"}, {"notes", "\"دفعة\""}}}});
  t.make("payment_save", {{"input", {{"caseId", k1}, {"payerClientId", c1}, {"amountMinor", 1}, {"paymentDate", "2025-05-01"}}}});
  t.make("expense_save", {{"input", {{"caseId", k1}, {"amountMinor", 25000}, {"expenseDate", "2025-04-02"}, {"expenseType", "COURT_FEE"}, {"notes", "a/b"}}}});
  t.make("expense_save", {{"input", {{"clientId", c3}, {"amountMinor", 999}, {"expenseDate", "2025-06-02"}, {"expenseType", "TRANSPORT"}}}});

  const fs::path doc = files / "عقد \"الإيجار\".txt";
  testing::put(doc, "lease");
  h.shell().queue_dialog(testing::chosen(doc));
  ojson picked = h.call("attachment_select_source").value;
  ASSERT_TRUE(picked.is_object()) << picked.dump();
  t.call("attachment_add", {{"input",
                             {{"caseId", k1},
                              {"sourceToken", picked["sourceToken"]},
                              {"category", "OTHER"},
                              {"description", "نسخة \\ أولى"},
                              {"documentDate", "2025-02-01"}}}});
}

TEST(GoldenAnswers, EveryReadAnswersTheGoldenText) {
  Harness h;
  testing::init_vault(h);
  testing::TempDir files;
  GoldenTranscript t(h);
  make_office(t, h, files.path());
  if (::testing::Test::HasFatalFailure()) return;

  // The ids the reads name, in the order they were made.
  auto ids = [&](const std::string& cmd, const ojson& args, const char* key = "id") {
    std::vector<std::string> out;
    ojson v = h.call(cmd, args).value;
    for (const auto& e : v) out.push_back(e[key].get<std::string>());
    return out;
  };
  const auto clients = ids("client_list", {{"input", {{"includeArchived", true}}}});
  const auto cases = ids("case_list", {{"input", {{"includeArchived", true}}}});
  const auto poas = ids("power_of_attorney_list", {{"input", {{"includeArchived", true}}}});
  const auto hearings = ids("hearing_list", {{"input", ojson::object()}});
  ASSERT_EQ(clients.size(), 3u);
  ASSERT_EQ(cases.size(), 3u);
  ASSERT_EQ(poas.size(), 2u);
  ASSERT_EQ(hearings.size(), 5u);

  t.call("app_get_status");
  t.call("profile_get");
  t.call("settings_get");
  t.call("settings_tray_available");
  t.call("backup_latest_successful");
  for (const ojson& input : {ojson::object(), ojson{{"includeArchived", true}}, ojson{{"query", "محمد"}},
                             ojson{{"query", "sara"}, {"includeArchived", false}}})
    t.call("client_list", {{"input", input}});
  for (const auto& id : clients) t.call("client_get", {{"id", id}});
  for (const ojson& input :
       {ojson::object(), ojson{{"includeArchived", true}}, ojson{{"status", "ACTIVE"}}, ojson{{"clientId", clients[0]}},
        ojson{{"query", "K-00"}, {"includeArchived", true}}})
    t.call("case_list", {{"input", input}});
  for (const auto& id : cases) t.call("case_get", {{"id", id}});
  for (const ojson& input : {ojson::object(), ojson{{"includeArchived", true}}, ojson{{"clientId", clients[0]}},
                             ojson{{"query", "P-00"}, {"includeArchived", true}}})
    t.call("power_of_attorney_list", {{"input", input}});
  for (const auto& id : poas) t.call("power_of_attorney_get", {{"id", id}});
  for (const char* query : {"محمد", "K-001", "sara", "P-00", "النيل"}) t.call("search_global", {{"query", query}});
  for (const ojson& input :
       {ojson::object(), ojson{{"caseId", cases[0]}}, ojson{{"fromDate", "2026-01-01"}, {"toDate", "2026-01-31"}},
        ojson{{"status", "COMPLETED"}}, ojson{{"status", "SCHEDULED"}}})
    t.call("hearing_list", {{"input", input}});
  for (const auto& id : hearings) t.call("hearing_get", {{"id", id}});
  for (const char* view : {"ALL", "TODAY", "OVERDUE", "UPCOMING", "COMPLETED"})
    t.call("task_list", {{"input", {{"view", view}, {"referenceDate", "2026-01-10"}}}});
  t.call("task_list", {{"input", {{"referenceDate", "2026-01-10"}, {"caseId", cases[0]}}}});
  t.call("task_list", {{"input", {{"referenceDate", "2026-01-10"}, {"clientId", clients[1]}}}});
  for (const char* day : {"2026-01-10", "2026-01-20", "2027-01-01"}) t.call("dashboard_get_summary", {{"today", day}});
  t.call("attachment_list", {{"input", ojson::object()}});
  t.call("attachment_list", {{"input", {{"caseId", cases[0]}}}});
  for (const ojson& input : {ojson::object(), ojson{{"caseId", cases[0]}}, ojson{{"fromDate", "2025-04-15"}}}) {
    t.call("payment_list", {{"input", input}});
    t.call("expense_list", {{"input", input}});
  }
  for (const auto& id : cases) t.call("finance_case_summary", {{"id", id}});
  for (const auto& id : clients) t.call("finance_client_summary", {{"id", id}});
  // Only an archived record may be deleted: the others answer the refusal.
  for (const auto& id : cases) t.call("deletion_preview", {{"target", {{"kind", "case"}, {"id", id}}}}, false);
  for (const auto& id : clients) t.call("deletion_preview", {{"target", {{"kind", "client"}, {"id", id}}}}, false);
  t.call("deletion_preview", {{"target", {{"kind", "all"}}}});

  // The answers of the steps that change the office, after every read: the
  // index rebuilt, a backup, a copy of it saved and its restore staged, an
  // export, a document's source, and the deletions, the whole office last. A
  // dialog cancelled, or a token never given, is answered too.
  const DialogAnswer cancelled{DialogAnswer::Kind::Cancelled, {}};
  t.call("search_rebuild_index");
  const ojson backup = t.call("backup_create", {{"stamp", "2026-01-05-10-00-00"}});
  ASSERT_TRUE(backup.is_string());
  // The archive's size varies by a few bytes from run to run: the answer must give the file's own.
  const fs::path archive = h.data_dir() / "Backups" / backup.get<std::string>();
  t.name_value("\"archiveSizeBytes\":" + std::to_string(fs::file_size(archive)) + "}",
               "\"archiveSizeBytes\":<size of the backup file>}");
  t.call("backup_latest_successful");
  h.shell().queue_dialog(cancelled);
  t.call("backup_save_copy", ojson::object(), false);
  // The copy's name as the page is told it: the picked name, its extension the backup's.
  h.shell().queue_dialog(testing::chosen(files.path() / "نسخة \"المكتب\" \\ أولى.pdf"));
  t.call("backup_save_copy");
  h.shell().queue_dialog(cancelled);
  t.call("backup_select_for_restore", ojson::object(), false);
  h.shell().queue_dialog(testing::chosen(archive));
  const ojson selected = t.call("backup_select_for_restore");
  ASSERT_TRUE(selected.is_object());
  t.call("backup_prepare_restore", {{"token", "00000000-0000-4000-8000-000000000000"}, {"credential", nullptr}}, false);
  t.call("backup_prepare_restore", {{"token", selected["token"]}, {"credential", nullptr}});
  t.call("backup_cancel_restore");
  h.shell().queue_dialog(cancelled);
  t.call("export_create", {{"caseId", nullptr}, {"stamp", "2026-01-05-1000"}}, false);
  const fs::path exports = files.path() / "exports";
  fs::create_directories(exports);
  h.shell().queue_dialog(testing::chosen(exports));
  t.call("export_create", {{"caseId", cases[0]}, {"stamp", "2026-01-05-1000"}});
  h.shell().queue_dialog(cancelled);
  t.call("attachment_select_source", ojson::object(), false);
  const fs::path source = files.path() / "مذكرة \\ ثانية.pdf";
  testing::put(source, "memo");
  h.shell().queue_dialog(testing::chosen(source));
  t.call("attachment_select_source");
  t.call("deletion_retry_cleanup");
  for (const auto& id : cases) {
    const ojson target = {{"kind", "case"}, {"id", id}};
    Reply preview = h.call("deletion_preview", {{"target", target}});
    if (!preview.ok) continue;
    t.call("deletion_commit", {{"input", {{"target", target}, {"token", "stale"}, {"backupFirst", false}}}}, false);
    t.call("deletion_commit", {{"input", {{"target", target}, {"token", preview.value["token"]}, {"backupFirst", false}}}});
  }
  Reply everything = h.call("deletion_preview", {{"target", {{"kind", "all"}}}});
  ASSERT_TRUE(everything.ok);
  h.shell().queue_dialog(testing::chosen(files.path() / "before.qxvbackup"));
  t.call("deletion_commit",
         {{"input", {{"target", {{"kind", "all"}}}, {"token", everything.value["token"]}, {"backupFirst", true}}}});
  t.call("deletion_retry_cleanup", ojson::object(), false);

  // The writes of a case and a power of attorney the office above does not
  // make, in a new office after the reset: a case with two clients, one with a
  // power of attorney and one without (the clients in the order of their
  // names), updated, archived and restored; the power of attorney updated
  // (a lawyer kept, one added, a client added), archived and restored.
  testing::init_vault(h);
  const std::string d1 = t.make("client_create", {{"input",
                                                   {{"internalNumber", "D-001"},
                                                    {"fullName", "ياسر \"الأول\""},
                                                    {"confirmDuplicate", true}}}});
  const std::string d2 = t.make("client_create", {{"input",
                                                   {{"internalNumber", "D-002"},
                                                    {"fullName", "Bassem \\ Two"},
                                                    {"confirmDuplicate", true}}}});
  const ojson q1 = t.call("power_of_attorney_create",
                          {{"input",
                            {{"internalSequence", "Q-001"},
                             {"officialNumber", "٣٤/ب"},
                             {"issueYear", 2023},
                             {"clientIds", {d1}},
                             {"lawyers", {{{"fullName", "أ. ليلى"}, {"barNumber", "9\t9"}}}}}}});
  ASSERT_TRUE(q1.is_object() && q1["lawyers"].size() == 1u);
  const std::string m1 = t.make("case_create", {{"input", testing::case_input("M-001", {d1, d2})}});
  t.call("case_update", {{"input",
                          {{"id", m1},
                           {"internalNumber", "M-001"},
                           {"officialNumber", "٥٥"},
                           {"officialYear", 2026},
                           {"litigationDegree", "APPEAL"},
                           {"status", "SUSPENDED"},
                           {"subject", "استئناف \"عاجل\"\n"},
                           {"clients",
                            {{{"clientId", d1}, {"legalCapacity", "مستأنف"}},
                             {{"clientId", d2}, {"notes", "😀"}}}}}}});
  t.call("case_get", {{"id", m1}});
  t.call("case_archive", {{"id", m1}});
  t.call("case_restore", {{"id", m1}});
  t.call("power_of_attorney_update",
         {{"input",
           {{"id", q1["id"]},
            {"internalSequence", "Q-001"},
            {"officialNumber", nullptr},
            {"issueYear", nullptr},
            {"issueDate", "2023-07-08"},
            {"notaryOffice", "توثيق \\ المعادي"},
            {"notes", nullptr},
            {"clientIds", {d1, d2}},
            {"lawyers",
             {{{"id", q1["lawyers"][0]["id"]}, {"fullName", "أ. ليلى"}, {"barNumber", "9\t9"}, {"notes", nullptr}},
              {{"id", nullptr}, {"fullName", "Adel \"Jr\""}, {"barNumber", nullptr}, {"notes", "ن"}}}}}}});
  t.call("power_of_attorney_archive", {{"id", q1["id"]}});
  t.call("power_of_attorney_restore", {{"id", q1["id"]}});
  t.call("case_get", {{"id", m1}});
  t.call("power_of_attorney_get", {{"id", q1["id"]}});

  // The answers put together by their commands in the states the office above
  // does not reach: the previews of an archived case with a hearing and a task
  // and of its archived client, the vault locked and then never set up, and the
  // settings as a first set-up leaves them, then changed every way the page may.
  const std::string d3 = t.make("client_create", {{"input",
                                                   {{"internalNumber", "D-003"},
                                                    {"fullName", "هالة \"الثالثة\""},
                                                    {"confirmDuplicate", true}}}});
  const std::string m2 = t.make("case_create", {{"input", testing::case_input("M-002", {d3})}});
  t.call("hearing_create", {{"input", {{"caseId", m2}, {"hearingDate", "2026-03-01"}}}});
  t.call("task_create", {{"input", {{"caseId", m2}, {"title", "مذكرة"}, {"dueDate", "2026-02-20"}}}});
  t.call("case_archive", {{"id", m2}});
  t.call("deletion_preview", {{"target", {{"kind", "case"}, {"id", m2}}}});
  t.call("client_archive", {{"id", d3}});
  t.call("deletion_preview", {{"target", {{"kind", "client"}, {"id", d3}}}});
  t.call("app_lock");
  t.call("app_get_status");
  t.call("settings_get", ojson::object(), false);
  ASSERT_EQ(testing::unlock_code(h), "");
  Reply reset = h.call("deletion_preview", {{"target", {{"kind", "all"}}}});
  ASSERT_TRUE(reset.ok);
  ASSERT_TRUE(h.call("deletion_commit", {{"input",
                                          {{"target", {{"kind", "all"}}},
                                           {"token", reset.value["token"]},
                                           {"backupFirst", false}}}})
                  .ok);
  t.call("app_get_status");
  // A recovery key is new at every set-up and every replacement: each is named.
  const ojson made = t.call("app_initialize", {{"input",
                                                {{"password", testing::kPassword},
                                                 {"fullName", "Mona Adel"},
                                                 {"language", "en"}}}});
  ASSERT_TRUE(made.is_object());
  t.name_value(made["recoveryKey"].get<std::string>(), "<recovery key>");
  t.call("app_get_status");
  t.call("app_replace_recovery_key", {{"currentPassword", "not the password"}}, false);
  const ojson replaced = t.call("app_replace_recovery_key", {{"currentPassword", testing::kPassword}});
  ASSERT_TRUE(replaced.is_object());
  t.name_value(replaced["recoveryKey"].get<std::string>(), "<replaced recovery key>");
  t.call("settings_get");
  t.call("settings_set_usage_counters", {{"enabled", true}});
  t.call("settings_update", {{"input",
                              {{"language", "ar"},
                               {"theme", "light"},
                               {"dateFormat", "yyyy-MM-dd"},
                               {"weekStartsOn", 0},
                               {"lockTimeoutMinutes", 240},
                               {"keepRunningInTray", false}}}});
  t.call("settings_update", {{"input",
                              {{"language", "en"},
                               {"theme", "system"},
                               {"dateFormat", "dd/MM/yyyy"},
                               {"weekStartsOn", 1},
                               {"lockTimeoutMinutes", 0},
                               {"keepRunningInTray", true}}}},
         false);
  t.call("settings_set_usage_counters", {{"enabled", false}});
  t.call("settings_get");

  const std::string got = t.normalised();
  const fs::path golden = testing::source_file("tests/commands/golden/answers.txt");
  if (std::getenv("QX_UPDATE_GOLDEN") != nullptr) {
    fs::create_directories(golden.parent_path());
    testing::put(golden, got);
  }
  const std::string want = testing::slurp(golden);
  ASSERT_FALSE(want.empty()) << "no golden file at " << golden;
  // Line by line, so a failure names the call whose answer changed.
  std::size_t at = 0;
  int line = 1;
  while (at < got.size() && at < want.size()) {
    const std::size_t g = got.find('\n', at), w = want.find('\n', at);
    if (g == std::string::npos || w == std::string::npos) break;
    if (got.compare(at, g - at, want, at, w - at) != 0) {
      ADD_FAILURE() << "line " << line << "\n want: " << want.substr(at, w - at) << "\n  got: " << got.substr(at, g - at);
      break;
    }
    at = g + 1;
    ++line;
  }
  EXPECT_EQ(got.size(), want.size());
}

// A stored text that is not UTF-8 cannot be written for the page: the answer is
// the rejection with the JSON writer's words, as when the answer was a value
// written at the wire, and the next answer is whole again.
TEST(GoldenAnswers, AStoredTextThatIsNotUtf8IsTheWritersRejection) {
  Harness h;
  testing::init_vault(h);
  const std::string client = testing::make_client(h, "C-1", "Client");
  const std::string kase = testing::make_case(h, "K-1", {client});
  Reply hearing = h.call("hearing_create", {{"input", {{"caseId", kase}, {"hearingDate", "2026-01-10"}}}});
  Reply task = h.call("task_create", {{"input", {{"caseId", kase}, {"title", "T"}, {"dueDate", "2026-01-10"}}}});
  Reply payment = h.call("payment_save", {{"input", {{"caseId", kase}, {"payerClientId", client}, {"amountMinor", 5},
                                                    {"paymentDate", "2026-01-10"}}}});
  Reply expense = h.call("expense_save", {{"input", {{"caseId", kase}, {"amountMinor", 5},
                                                    {"expenseDate", "2026-01-10"}, {"expenseType", "OTHER"}}}});
  ASSERT_TRUE(hearing.ok && task.ok && payment.ok && expense.ok);
  const std::string hearing_id = hearing.value["id"], task_id = task.value["id"];
  testing::run_sql(h, "INSERT INTO attachments (id, case_id, original_filename, stored_filename, relative_path, "
                      "file_size_bytes, sha256, created_at, updated_at) VALUES ('00000000-0000-4000-8000-000000000001', "
                      "'" + kase + "', 'a.pdf', 'a.pdf', 'a.pdf', 1, '" + std::string(64, 'a') +
                      "', '2026-01-10T00:00:00Z', '2026-01-10T00:00:00Z');");

  // Written by the library the way every answer was before: the reference.
  const WireReply want = to_wire(Reply::success(ojson{{"notes", "ok\xC3("}}));
  ASSERT_FALSE(want.ok);
  ASSERT_NE(want.json.find("invalid UTF-8 byte at index 3: 0x28"), std::string::npos) << want.json;

  testing::run_sql(h, "UPDATE hearings SET notes = CAST(X'6F6BC328' AS TEXT);"
                      "UPDATE tasks SET notes = CAST(X'6F6BC328' AS TEXT);"
                      "UPDATE payments SET notes = CAST(X'6F6BC328' AS TEXT);"
                      "UPDATE expenses SET notes = CAST(X'6F6BC328' AS TEXT);"
                      "UPDATE attachments SET description = CAST(X'6F6BC328' AS TEXT);");
  struct Read {
    std::string cmd;
    ojson args;
  };
  const std::vector<Read> reads = {
      {"hearing_list", {{"input", ojson::object()}}},
      {"hearing_get", {{"id", hearing_id}}},
      {"task_list", {{"input", {{"referenceDate", "2026-01-10"}}}}},
      {"task_complete", {{"id", task_id}}},
      {"dashboard_get_summary", {{"today", "2026-01-10"}}},
      {"payment_list", {{"input", ojson::object()}}},
      {"expense_list", {{"input", ojson::object()}}},
      {"attachment_list", {{"input", ojson::object()}}},
  };
  for (const auto& r : reads) {
    WireReply got = h.call_wire(r.cmd, r.args);
    EXPECT_FALSE(got.ok) << r.cmd;
    EXPECT_EQ(got.json, want.json) << r.cmd;
  }
  testing::run_sql(h, "UPDATE hearings SET notes = 'fine'; UPDATE tasks SET notes = NULL; "
                      "UPDATE payments SET notes = 'fine'; UPDATE expenses SET notes = NULL; "
                      "UPDATE attachments SET description = NULL;");
  for (const auto& r : reads) EXPECT_TRUE(h.call_wire(r.cmd, r.args).ok) << r.cmd;
}

// A client's name that is not UTF-8 fails every answer that names the client:
// the client list and the case's and the power of attorney's own answers with
// the same rejection as above; the case and power-of-attorney lists, whose
// names an aggregate per record could not read back, as a failed operation,
// alike whether the names are read beside the list or aggregated per record.
TEST(GoldenAnswers, AStoredNameThatIsNotUtf8FailsWhereverTheClientIsNamed) {
  Harness h;
  testing::init_vault(h);
  const std::string client = testing::make_client(h, "C-1", "Client");
  const std::string kase = testing::make_case(h, "K-1", {client});
  Reply poa = h.call("power_of_attorney_create",
                     {{"input", {{"internalSequence", "P-1"}, {"clientIds", {client}}, {"lawyers", ojson::array()}}}});
  ASSERT_TRUE(poa.ok) << poa.value.dump();
  const std::string poa_id = poa.value["id"];
  const WireReply rejected = to_wire(Reply::success(ojson{{"fullName", "ok\xC3("}}));
  ASSERT_FALSE(rejected.ok);
  const WireReply unreadable = to_wire(error_reply(AppError(ErrorKind::Sql, "unreadable name list")));

  testing::run_sql(h, "UPDATE clients SET full_name = CAST(X'6F6BC328' AS TEXT);");
  struct Read {
    std::string cmd;
    ojson args;
    const WireReply& answer;
  };
  const std::vector<Read> reads = {
      {"client_list", {{"input", ojson::object()}}, rejected},
      {"client_get", {{"id", client}}, rejected},
      {"case_get", {{"id", kase}}, rejected},
      {"power_of_attorney_get", {{"id", poa_id}}, rejected},
      {"case_list", {{"input", ojson::object()}}, unreadable},
      {"case_list", {{"input", {{"clientId", client}}}}, unreadable},
      {"power_of_attorney_list", {{"input", ojson::object()}}, unreadable},
      {"power_of_attorney_list", {{"input", {{"clientId", client}}}}, unreadable},
  };
  for (const auto& r : reads) {
    WireReply got = h.call_wire(r.cmd, r.args);
    EXPECT_FALSE(got.ok) << r.cmd << " " << r.args.dump();
    EXPECT_EQ(got.json, r.answer.json) << r.cmd << " " << r.args.dump();
  }
  testing::run_sql(h, "UPDATE clients SET full_name = 'Client';");
  for (const auto& r : reads) EXPECT_TRUE(h.call_wire(r.cmd, r.args).ok) << r.cmd << " " << r.args.dump();
}

// A record of a list that fails before its clients' names are written still
// fails the list as the names' own failure when a name is not UTF-8, and as its
// own text's when the names are; the clients read beside the list (no filter)
// and aggregated per record (one client's) alike.
TEST(GoldenAnswers, AListedRecordThatFailsBeforeItsNamesStillFailsOnAnUnreadableName) {
  Harness h;
  testing::init_vault(h);
  const std::string client = testing::make_client(h, "C-1", "Client");
  testing::make_case(h, "K-1", {client});
  Reply poa = h.call("power_of_attorney_create",
                     {{"input", {{"internalSequence", "P-1"}, {"clientIds", {client}}, {"lawyers", ojson::array()}}}});
  ASSERT_TRUE(poa.ok) << poa.value.dump();
  const WireReply own_text = to_wire(Reply::success(ojson{{"internalNumber", "K\xFF"}}));
  ASSERT_FALSE(own_text.ok);
  const WireReply unreadable = to_wire(error_reply(AppError(ErrorKind::Sql, "unreadable name list")));
  // The record's own text (its number, its sequence) is not UTF-8 in both rows.
  testing::run_sql(h, "UPDATE cases SET internal_number = CAST(X'4BFF' AS TEXT); "
                      "UPDATE powers_of_attorney SET internal_sequence = CAST(X'4BFF' AS TEXT);");
  struct Row {
    const char* what;
    const char* name_sql;  // the client's name
    const WireReply& answer;
  };
  const Row rows[] = {
      {"a readable name", "'Client'", own_text},
      {"a name cut short", "CAST(X'6F6BC328' AS TEXT)", unreadable},
      {"a name with a byte that is no character", "CAST(X'FF6F6B' AS TEXT)", unreadable},
  };
  const ojson inputs[] = {ojson::object(), {{"clientId", client}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testing::run_sql(h, std::string("UPDATE clients SET full_name = ") + row.name_sql + ";");
    for (const char* cmd : {"case_list", "power_of_attorney_list"}) {
      for (const ojson& input : inputs) {
        const WireReply got = h.call_wire(cmd, {{"input", input}});
        EXPECT_FALSE(got.ok) << cmd << " " << input.dump();
        EXPECT_EQ(got.json, row.answer.json) << cmd << " " << input.dump();
      }
    }
  }
}

// A list of several hundred kilobytes comes whole and in natural order: names
// that fold alike in the order they are read (the active clients' by internal
// number), the rest by the number in the name; and a row that fails far into
// the list, after the rows written before it, fails the whole list.
TEST(GoldenAnswers, ALongListComesWholeInOrderAndFailsOnAnyRowThatFails) {
  Harness h;
  testing::init_vault(h);
  constexpr int kClients = 3000;
  // Clients n and n + 1500 share the number in their names, one spelt in capitals.
  testing::run_sql(h,
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(kClients) +
                       ") INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) "
                       "SELECT printf('%08d-0000-4000-8000-%012d', i, i), printf('N-%05d', i), "
                       "CASE WHEN i > 1500 THEN 'CLIENT ' ELSE 'Client ' END || ((i * 7919) % 1500), "
                       "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z' FROM n;");
  struct Expected {
    int number;
    int i;
  };
  std::vector<Expected> order;
  for (int i = 1; i <= kClients; ++i) order.push_back({(i * 7919) % 1500, i});
  std::stable_sort(order.begin(), order.end(), [](const Expected& a, const Expected& b) { return a.number < b.number; });
  ojson want = ojson::array();
  for (const Expected& e : order) {
    char id[40];
    char number[16];
    std::snprintf(id, sizeof id, "%08d-0000-4000-8000-%012d", e.i, e.i);
    std::snprintf(number, sizeof number, "N-%05d", e.i);
    want.push_back({{"id", id},
                    {"internalNumber", number},
                    {"fullName", std::string(e.i > 1500 ? "CLIENT " : "Client ") + std::to_string(e.number)},
                    {"primaryPhone", nullptr},
                    {"archivedAt", nullptr}});
  }
  const WireReply listed = h.call_wire("client_list", {{"input", ojson::object()}});
  ASSERT_TRUE(listed.ok) << listed.json.substr(0, 200);
  ASSERT_GT(listed.json.size(), 300'000u);
  EXPECT_EQ(listed.json, to_wire(Reply::success(want)).json);

  // Read 2600th of 3000, it sorts first.
  testing::run_sql(h, "UPDATE clients SET full_name = CAST(X'41FF' AS TEXT) WHERE internal_number = 'N-02600';");
  const WireReply rejected = to_wire(Reply::success(ojson{{"fullName", "A\xFF"}}));
  ASSERT_FALSE(rejected.ok);
  const WireReply failed = h.call_wire("client_list", {{"input", ojson::object()}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.json, rejected.json);
}

}  // namespace
}  // namespace tavrilo
