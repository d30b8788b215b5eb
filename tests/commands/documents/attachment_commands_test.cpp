// Documents as the page handles them: choosing a file in the dialog, adding it,
// listing, updating, opening, revealing and removing, through the dispatcher
// against a real vault; the store folder and the table checked against each
// other after every step, every file-system step of add and remove made to fail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "backup/store_check.h"
#include "backup/format.h"
#include "db/database.h"
#include "support/fault_plan.h"
#include "support/harness.h"
#include "support/records_fixture.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::data_key_of;
using testing::error_code;
using testing::FaultPlan;
using testing::Harness;
using testing::init_vault;
using testing::kPassword;
using testing::make_case;
using testing::make_client;
using testing::names_in;
using testing::put;
using testing::rejection_text;
using testing::run_sql;
using testing::slurp;
using testing::TempDir;
using ojson = nlohmann::ordered_json;

using testing::chosen;

// GoogleTest builds a new fixture object for each test, so tokens, rows and stored files never
// carry over from one test to the next.
class AttachmentsTest : public ::testing::Test {
 protected:
  // The vault has to exist before a client or a case can be made, and the case needs the client's
  // id, so the order is fixed.
  void SetUp() override {
    init_vault(h);
    client = make_client(h, "C-1", "Mona Adel");
    case_id = make_case(h, "K-1", {client});
  }

  fs::path store() const { return h.data_dir() / "attachments"; }

  // A file in the user's own folder, outside the data folder.
  fs::path user_file(const std::string& name, const std::string& bytes) {
    fs::path p = home.path() / name;
    put(p, bytes);
    return p;
  }

  // attachment_select_source answered with the path; the token.
  std::string pick(const fs::path& path) {
    // The answer is queued before the call, because the command takes it while it runs. With
    // nothing queued the pick comes back as OPERATION_CANCELLED, as ChoosingAFile shows.
    h.shell().queue_dialog(chosen(path));
    Reply r = h.call("attachment_select_source");
    EXPECT_TRUE(r.ok) << r.value.dump();
    // ASSERT cannot be used in a function that returns a value, so a failed pick is recorded and
    // an empty token goes back to the caller.
    return r.ok ? r.value["sourceToken"].get<std::string>() : "";
  }

  // Builds the input in layers: the owner first, then the token and a default category, then the
  // extras. The reply is returned unchecked so that tests can look at refusals as well as
  // successes.
  Reply add(const std::string& token, const ojson& owner, const ojson& extra = ojson::object()) {
    ojson input = owner;
    input["sourceToken"] = token;
    input["category"] = "OTHER";
    // Extras go in last and overwrite what is there; TokenLife relies on this to replace "OTHER"
    // with the lower-case "other".
    for (auto it = extra.begin(); it != extra.end(); ++it) input[it.key()] = it.value();
    return h.call("attachment_add", {{"input", input}});
  }

  // A document of the case with the given file; its record.
  ojson add_file(const std::string& name, const std::string& bytes) {
    // Takes the full route of write, pick and add, so each call spends a token of its own and
    // leaves the source file in the home folder.
    Reply r = add(pick(user_file(name, bytes)), {{"caseId", case_id}});
    EXPECT_TRUE(r.ok) << r.value.dump();
    return r.value;
  }

  // With no argument the filter is an empty object, which lists every document. The call goes
  // through the dispatcher, so it only works while the vault is unlocked.
  ojson list(const ojson& filter = ojson::object()) {
    Reply r = h.call("attachment_list", {{"input", filter}});
    EXPECT_TRUE(r.ok) << r.value.dump();
    return r.value;
  }

  // A lock drops the picked tokens, and the unlock after it sweeps leftover removal files from the
  // store; tests call this for either effect. A failed ASSERT leaves only this function, and the
  // calling test goes on.
  void relock() {
    ASSERT_TRUE(h.call("app_lock").ok);
    ASSERT_TRUE(h.call("app_unlock", {{"password", kPassword}}).ok);
  }

  // The store holds exactly the files the rows name, each with its size and digest.
  ::testing::AssertionResult store_matches_table() {
    // Opens a connection of its own with the vault's data key instead of asking the commands, so
    // the check does not depend on their answers and also works while the app is locked.
    auto conn = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", data_key_of(h.data_dir()));
    if (!conn.ok()) return ::testing::AssertionFailure() << "no connection";
    // The collector of the backup code does the comparing, so a store that fails here is one it
    // would also refuse when a backup is made.
    Status s = backup::collect_backup_attachments(*conn, store());
    if (!s.ok()) return ::testing::AssertionFailure() << s.error().code() << " with " << ::testing::PrintToString(names_in(store()));
    return ::testing::AssertionSuccess();
  }

  // Every row has its stored copy (files without rows may remain).
  ::testing::AssertionResult every_row_has_its_file() {
    // Weaker than store_matches_table on purpose: between a failed step and the next unlock a file
    // without a row is allowed, but a row without its file is not.
    for (const auto& row : list())
      if (!fs::is_regular_file(store() / row["relativePath"].get<std::string>()))
        return ::testing::AssertionFailure() << row["relativePath"] << " missing";
    return ::testing::AssertionSuccess();
  }

  Harness h;
  TempDir home;
  std::string client;
  std::string case_id;
};

TEST_F(AttachmentsTest, AddingStoresAReadOnlyCopyWithItsSizeAndDigest) {
  const std::string bytes = "scanned contract\n";
  const fs::path source = user_file("Contract.PDF", bytes);
  // The pick is done by hand here, not through pick(), because the file name in the reply is
  // checked too.
  h.shell().queue_dialog(chosen(source));
  Reply picked = h.call("attachment_select_source");
  ASSERT_TRUE(picked.ok);
  EXPECT_EQ(picked.value["filename"], "Contract.PDF");
  const std::string token = picked.value["sourceToken"];
  // 36 is the length of an id written in groups of 8, 4, 4, 4 and 12 digits: 32 digits and four
  // hyphens.
  EXPECT_EQ(token.size(), 36u);

  Reply r = add(token, {{"caseId", case_id}}, {{"description", "  signed copy  "}, {"documentDate", "2024-02-29"}});
  ASSERT_TRUE(r.ok) << r.value.dump();
  const ojson& rec = r.value;
  std::vector<std::string> keys;
  for (auto it = rec.begin(); it != rec.end(); ++it) keys.push_back(it.key());
  // ordered_json keeps keys in the order they were written, so this pins the order of the fields
  // as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "clientId", "caseId", "powerOfAttorneyId", "expenseId",
                                            "originalFilename", "storedFilename", "relativePath", "category",
                                            "description", "documentDate", "mimeType", "fileSizeBytes", "sha256",
                                            "createdAt", "updatedAt"}));
  const std::string id = rec["id"];
  // The stored name is the record's id plus the extension with its case kept, so two documents
  // with the same original name do not collide in the store.
  EXPECT_EQ(rec["storedFilename"], id + ".PDF");
  EXPECT_EQ(rec["relativePath"], id + ".PDF");
  EXPECT_EQ(rec["originalFilename"], "Contract.PDF");
  EXPECT_EQ(rec["caseId"], case_id);
  EXPECT_TRUE(rec["clientId"].is_null());
  EXPECT_TRUE(rec["mimeType"].is_null());
  // The blanks around the description are trimmed before it is stored; those inside it stay.
  EXPECT_EQ(rec["description"], "signed copy");
  EXPECT_EQ(rec["documentDate"], "2024-02-29");
  EXPECT_EQ(rec["fileSizeBytes"], bytes.size());
  EXPECT_EQ(rec["sha256"], sha256_hex(bytes));
  EXPECT_EQ(rec["createdAt"], rec["updatedAt"]);

  const fs::path stored = store() / (id + ".PDF");
  EXPECT_EQ(slurp(stored), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(stored.c_str(), &st), 0);
  // st_mode also carries the file type, so the mask keeps the permission bits alone: 0400 is read
  // for the owner and nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0400u) << "a program that opens the copy must not change it in place";
  EXPECT_EQ(slurp(source), bytes) << "the picked file is only read";
  // The whole folder is compared, so a temporary file left over from the copy would fail here.
  EXPECT_EQ(names_in(store()), std::vector<std::string>{id + ".PDF"});
  EXPECT_TRUE(store_matches_table());
  EXPECT_EQ(list({{"caseId", case_id}}), ojson::array({rec}));
}

TEST_F(AttachmentsTest, StoredNamesKeepOnlyASafeExtension) {
  struct Case {
    std::string file;
    std::string suffix;  // after the id
  };
  // The suffix starts at the last dot, so "archive.tar.gz" gives ".gz". A leading dot as in
  // ".profile" or a final one as in "memo." gives none. One refused character drops the whole
  // extension: "x.p*f" ends up with no suffix, not with ".pf". Letters outside ASCII are kept.
  const Case cases[] = {
      {"Contract.PDF", ".PDF"}, {"archive.tar.gz", ".gz"}, {"report.final.docx", ".docx"}, {"scan", ""},
      {".profile", ""},         {"memo.", ""},             {"notes.a:b", ""},            {"x.p*f", ""},
      {"x.a?b", ""},            {"x.a\"b", ""},            {"x.<b>", ""},                {"x.a|b", ""},
      {"x.a\\b", ""},           {"x.a\tb", ""},            {"x.pdf ", ""},               {"عقد.pdf", ".pdf"},
      {"صورة.صور", ".صور"},     {"empty.txt", ".txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ojson rec = add_file(c.file, c.file == "empty.txt" ? "" : "x");
    const std::string id = rec["id"];
    EXPECT_EQ(rec["storedFilename"], id + c.suffix);
    // Whatever happens to the stored name, the original name is recorded unchanged, refused
    // characters included.
    EXPECT_EQ(rec["originalFilename"], c.file);
    EXPECT_TRUE(backup::is_safe_file_name(rec["storedFilename"].get<std::string>()));
    if (c.file == "empty.txt") {
      EXPECT_EQ(rec["fileSizeBytes"], 0);
      EXPECT_EQ(rec["sha256"], sha256_hex("")) << "an empty file is a document too";
    }
  }
  EXPECT_TRUE(store_matches_table()) << "every later backup must accept the store";
}

TEST_F(AttachmentsTest, ChoosingAFile) {
  // Closing the dialog remembers nothing; a folder or a vanished file is no source.
  EXPECT_EQ(error_code(h.call("attachment_select_source")), "OPERATION_CANCELLED");
  // A folder exists but is not a file, and it gets the same code as a path that is gone.
  h.shell().queue_dialog(chosen(home.path()));
  EXPECT_EQ(error_code(h.call("attachment_select_source")), "ATTACHMENT_SOURCE_MISSING");
  h.shell().queue_dialog(chosen(home.path() / "gone.pdf"));
  EXPECT_EQ(error_code(h.call("attachment_select_source")), "ATTACHMENT_SOURCE_MISSING");
  // An answer that is not a path is a failure, kept apart from the user closing the dialog.
  h.shell().queue_dialog(DialogAnswer{DialogAnswer::Kind::NotAPath, {}});
  EXPECT_EQ(error_code(h.call("attachment_select_source")), "OPERATION_FAILED");
  // The byte 0xFF cannot occur in UTF-8, so this name has no valid text form for a JSON reply. The
  // pick itself refuses it, before a token exists.
  const fs::path bad = user_file(std::string("bad-\xff.pdf"), "x");
  h.shell().queue_dialog(chosen(bad));
  EXPECT_EQ(error_code(h.call("attachment_select_source")), "VALIDATION_FAILED");
  // None of the refused picks above may have left a token behind.
  EXPECT_EQ((*h.state().attachment_sources.lock())->size(), 0u);

  // The same file twice: two tokens, each good once.
  const fs::path f = user_file("a.txt", "a");
  // Tokens belong to a pick, not to a path: spending the first leaves the second usable for the
  // same file.
  const std::string t1 = pick(f), t2 = pick(f);
  EXPECT_NE(t1, t2);
  EXPECT_TRUE(add(t1, {{"caseId", case_id}}).ok);
  EXPECT_TRUE(add(t2, {{"caseId", case_id}}).ok);

  // Locked before the dialog: no dialog at all.
  ASSERT_TRUE(h.call("app_lock").ok);
  // Empties the log of the earlier dialogs, so that the check below sees only what the locked call
  // did.
  h.shell().take_log();
  EXPECT_EQ(error_code(h.call("attachment_select_source")), "APP_LOCKED");
  EXPECT_TRUE(h.shell().take_log().empty());
}

// The vault is unlocked again by the time the dialog answers, so a check of the current state
// alone would let the pick through. The command has to notice that a lock happened in between.
TEST_F(AttachmentsTest, ALockWhileTheDialogIsOpenRefusesThePick) {
  const fs::path f = user_file("a.txt", "a");
  // The hold is set before the command starts; otherwise the dialog could answer before the test
  // gets to lock the vault.
  h.shell().hold_next_dialog();
  h.shell().queue_dialog(chosen(f));
  auto pending = h.call_async("attachment_select_source", ojson::object());
  // Waits until the dialog is really open. Locking earlier would test the refusal before the
  // dialog, which ChoosingAFile already covers.
  h.shell().wait_for_open_dialog();
  // Other commands run while the dialog is open.
  EXPECT_TRUE(h.call("attachment_list", {{"input", ojson::object()}}).ok);
  ASSERT_TRUE(h.call("app_lock").ok);
  ASSERT_TRUE(h.call("app_unlock", {{"password", kPassword}}).ok);
  h.shell().release_dialog();
  // Blocks until the command has finished, so it must come after release_dialog or the test would
  // hang.
  EXPECT_EQ(error_code(pending->get_future().get()), "APP_LOCKED");
  EXPECT_EQ((*h.state().attachment_sources.lock())->size(), 0u);
}

// When a token is spent: kept by a refusal of the form, spent from the copy on, lost at a lock.
TEST_F(AttachmentsTest, TokenLife) {
  const fs::path f = user_file("a.txt", "a");
  // One token runs through all the refusals of the form and the busy gate. CLIENT_NOT_FOUND
  // further down shows it survived them, because a spent token would give
  // ATTACHMENT_SOURCE_MISSING instead.
  std::string token = pick(f);
  struct Refusal {
    const char* what;
    ojson owner;
    ojson extra;
  };
  // A document needs exactly one owner: none and two are both refused. Dates must exist in the
  // calendar, so 29 February fails in 2023, and must be written with two-digit months and days.
  // Unlike the description, a date is not trimmed.
  const Refusal kept[] = {
      {"no owner", ojson::object(), ojson::object()},
      {"two owners", {{"caseId", case_id}, {"clientId", client}}, ojson::object()},
      {"lower-case category", {{"caseId", case_id}}, {{"category", "other"}}},
      {"not a leap year", {{"caseId", case_id}}, {{"documentDate", "2023-02-29"}}},
      {"month 13", {{"caseId", case_id}}, {{"documentDate", "2024-13-01"}}},
      {"one-digit day", {{"caseId", case_id}}, {{"documentDate", "2024-01-1"}}},
      {"blank around", {{"caseId", case_id}}, {{"documentDate", " 2024-01-01"}}},
  };
  for (const auto& r : kept) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(error_code(add(token, r.owner, r.extra)), "VALIDATION_FAILED");
  }
  {
    // The gate held elsewhere: busy, token kept.
    auto gate = h.state().begin_operation();
    // The gate belongs to this block and is given back at its end; held any longer, it would make
    // the adds below answer OPERATION_BUSY.
    ASSERT_TRUE(gate.ok());
    EXPECT_EQ(error_code(add(token, {{"caseId", case_id}})), "OPERATION_BUSY");
  }
  // A missing owner is found after the token was taken: spent.
  EXPECT_EQ(error_code(add(token, {{"clientId", "00000000-0000-4000-8000-000000000000"}})), "CLIENT_NOT_FOUND");
  // The owner is right this time, so only the spent token can be the cause.
  EXPECT_EQ(error_code(add(token, {{"caseId", case_id}})), "ATTACHMENT_SOURCE_MISSING");

  token = pick(f);
  EXPECT_TRUE(add(token, {{"caseId", case_id}}).ok);
  EXPECT_EQ(error_code(add(token, {{"caseId", case_id}})), "ATTACHMENT_SOURCE_MISSING") << "a token serves once";

  // A picked file deleted before the add.
  token = pick(user_file("b.txt", "b"));
  // The token is still known here but its file is not. The code is the same as for a spent token,
  // so a caller cannot tell the two apart.
  fs::remove(home.path() / "b.txt");
  EXPECT_EQ(error_code(add(token, {{"caseId", case_id}})), "ATTACHMENT_SOURCE_MISSING");

  // A file changed after picking is stored with its content at the time of adding.
  token = pick(f);
  // The pick keeps no copy of the content, so the digest must be that of "changed", not of "a".
  put(f, "changed");
  Reply changed = add(token, {{"caseId", case_id}});
  ASSERT_TRUE(changed.ok);
  EXPECT_EQ(changed.value["sha256"], sha256_hex("changed"));

  // Lost at a lock.
  token = pick(f);
  // The vault is open again after this, yet the token is gone: unlocking does not bring picks
  // back.
  relock();
  EXPECT_EQ(error_code(add(token, {{"caseId", case_id}})), "ATTACHMENT_SOURCE_MISSING");
  ASSERT_TRUE(h.call("app_lock").ok);
  // The lock is checked before the token, so the answer is APP_LOCKED although this token was
  // already lost.
  EXPECT_EQ(error_code(add(token, {{"caseId", case_id}})), "APP_LOCKED");
  // The app is locked at this point; the check still works because it opens the database itself.
  EXPECT_TRUE(store_matches_table());
}

TEST_F(AttachmentsTest, OwnersAndArchivedCases) {
  const std::string nobody = "00000000-0000-4000-8000-000000000000";
  struct Missing {
    const char* key;
    const char* code;
  };
  for (const Missing& m : {Missing{"clientId", "CLIENT_NOT_FOUND"}, Missing{"caseId", "CASE_NOT_FOUND"},
                           Missing{"powerOfAttorneyId", "POWER_OF_ATTORNEY_NOT_FOUND"},
                           Missing{"expenseId", "EXPENSE_NOT_FOUND"}}) {
    SCOPED_TRACE(m.key);
    // Each round picks again, because a missing owner is found only after the token has been
    // spent.
    EXPECT_EQ(error_code(add(pick(user_file("a.txt", "a")), {{m.key, nobody}})), m.code);
  }
  // An expense of a case follows its case; an expense of a client needs only itself.
  const std::string case_expense = "11111111-1111-4111-8111-111111111111";
  const std::string client_expense = "22222222-2222-4222-8222-222222222222";
  run_sql(h, "INSERT INTO expenses (id, case_id, client_id, amount_minor, expense_date, expense_type, created_at, "
             "updated_at) VALUES ('" + case_expense + "', '" + case_id + "', NULL, 100, '2024-01-01', 'OTHER', 'now', "
             "'now'), ('" + client_expense + "', NULL, '" + client + "', 100, '2024-01-01', 'OTHER', 'now', 'now')");
  // These three documents are added before the archiving, since adding to an archived case is
  // refused.
  ojson of_case = add_file("a.txt", "a");
  Reply of_expense = add(pick(user_file("b.txt", "b")), {{"expenseId", case_expense}});
  ASSERT_TRUE(of_expense.ok);
  Reply of_client = add(pick(user_file("c.txt", "c")), {{"clientId", client}});
  ASSERT_TRUE(of_client.ok);

  ASSERT_TRUE(h.call("case_archive", {{"id", case_id}}).ok);
  // The statement has no WHERE and archives every client, which here is the single one of the
  // fixture.
  run_sql(h, "UPDATE clients SET archived_at = 'now'");
  // A valid category, so that the refusal below can only come from the archived case.
  const ojson update_to_other = {{"category", "OTHER"}};
  // One document hangs on the case directly, the other through an expense of the case; both must
  // be refused alike.
  for (const ojson* rec : {&of_case, &of_expense.value}) {
    ojson input = update_to_other;
    input["id"] = (*rec)["id"];
    EXPECT_EQ(error_code(h.call("attachment_update", {{"input", input}})), "CASE_ARCHIVED");
    EXPECT_EQ(error_code(h.call("attachment_remove", {{"id", (*rec)["id"]}})), "CASE_ARCHIVED");
    EXPECT_TRUE(h.call("attachment_open", {{"id", (*rec)["id"]}}).ok) << "archived records can still be read";
    EXPECT_TRUE(h.call("attachment_reveal", {{"id", (*rec)["id"]}}).ok);
  }
  EXPECT_EQ(error_code(add(pick(user_file("d.txt", "d")), {{"caseId", case_id}})), "CASE_ARCHIVED");
  EXPECT_EQ(error_code(add(pick(user_file("d.txt", "d")), {{"expenseId", case_expense}})), "CASE_ARCHIVED");
  // An archived client does not block its documents.
  EXPECT_TRUE(add(pick(user_file("e.txt", "e")), {{"expenseId", client_expense}}).ok);
  EXPECT_TRUE(add(pick(user_file("f.txt", "f")), {{"clientId", client}}).ok);
  EXPECT_TRUE(h.call("attachment_remove", {{"id", of_client.value["id"]}}).ok);
  // The refused adds must not have left copies behind either, although some of them failed after
  // their token was taken.
  EXPECT_TRUE(store_matches_table());
}

TEST_F(AttachmentsTest, ListingFilters) {
  const std::string other_client = make_client(h, "C-2", "Omar Said");
  ojson first = add_file("1.txt", "1");
  Reply by_client = add(pick(user_file("2.txt", "2")), {{"clientId", client}});
  ASSERT_TRUE(by_client.ok);
  ojson third = add_file("3.txt", "3");
  // Same-second adds share created_at; make the order visible.
  run_sql(h, "UPDATE attachments SET created_at = '2024-01-0' || (SELECT count(*) FROM attachments a2 WHERE "
             "a2.rowid <= attachments.rowid) || 'T00:00:00Z'");
  auto ids = [](const ojson& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r["id"]);
    return out;
  };
  const std::string a = first["id"], b = by_client.value["id"], c = third["id"];
  // The statement above numbers the rows in insertion order, so the three documents get 1, 2 and 3
  // January 2024, and the last one added comes first.
  EXPECT_EQ(ids(list()), (std::vector<std::string>{c, b, a})) << "newest first";
  EXPECT_EQ(ids(list({{"caseId", case_id}})), (std::vector<std::string>{c, a}));
  EXPECT_EQ(ids(list({{"clientId", client}})), std::vector<std::string>{b}) << "not the documents of its cases";
  EXPECT_TRUE(list({{"clientId", other_client}}).empty());
  EXPECT_TRUE(list({{"caseId", ""}}).empty()) << "an empty id is a filter that matches nothing";
  // Filters are joined with "and": the case matches two documents, but neither has an expense with
  // that id, so nothing is left.
  EXPECT_TRUE(list({{"caseId", case_id}, {"expenseId", case_id}}).empty());
  EXPECT_TRUE(list({{"caseId", "no such case"}}).empty());
  // A null filter counts as absent, unlike the empty id above, so all three documents come back.
  EXPECT_EQ(ids(list({{"clientId", nullptr}})).size(), 3u);
  // The input may also be an array read by position. The client's id sits second and finds the
  // client's document, so the positions do not follow the record's key order, where clientId comes
  // before caseId.
  Reply array_form = h.call("attachment_list", {{"input", {nullptr, client, nullptr, nullptr}}});
  ASSERT_TRUE(array_form.ok);
  EXPECT_EQ(ids(array_form.value), std::vector<std::string>{b});
}

// The list reads every row through one record: a row's optional details never
// show through on the next one, and each listed record is the one its add
// returned, field for field.
TEST_F(AttachmentsTest, ListedRecordsAreEachTheirOwn) {
  // The longest original name is listed first, so characters left over from it would show in the
  // shorter names after it.
  ojson described = add_file("a-rather-long-original-name.txt", "1");
  ASSERT_TRUE(h.call("attachment_update", {{"input", {{"id", described["id"]}, {"category", "EVIDENCE"},
                                                       {"description", "محضر الجلسة الأولى"},
                                                       {"documentDate", "2024-03-01"}}}})
                  .ok);
  ojson bare = add_file("b.txt", "22");
  ojson again = add_file("c.txt", "333");
  // This row has a description but no date, which tests the two optional details separately: its
  // date must be null even though an earlier listed row has one.
  ASSERT_TRUE(h.call("attachment_update", {{"input", {{"id", again["id"]}, {"category", "RECEIPT"},
                                                       {"description", "إيصال"}}}})
                  .ok);
  // Newest first, the described rows on either side of the bare one.
  run_sql(h, "UPDATE attachments SET created_at = CASE id WHEN '" + described["id"].get<std::string>() +
                 "' THEN '2024-01-03T00:00:00Z' WHEN '" + bare["id"].get<std::string>() +
                 "' THEN '2024-01-02T00:00:00Z' ELSE '2024-01-01T00:00:00Z' END");
  const ojson listed = list();
  // Stops the test here if a row is missing, because the indexes below would reach past the end.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0]["description"], "محضر الجلسة الأولى");
  EXPECT_EQ(listed[0]["documentDate"], "2024-03-01");
  EXPECT_EQ(listed[1]["originalFilename"], "b.txt");
  EXPECT_TRUE(listed[1]["description"].is_null());
  EXPECT_TRUE(listed[1]["documentDate"].is_null());
  EXPECT_EQ(listed[1]["category"], "OTHER");
  EXPECT_EQ(listed[2]["description"], "إيصال");
  EXPECT_TRUE(listed[2]["documentDate"].is_null());
  // The statement above changed created_at and nothing else, so with that one field adjusted the
  // listed record must equal the one the add returned.
  bare["createdAt"] = "2024-01-02T00:00:00Z";
  EXPECT_EQ(listed[1], bare);
  std::vector<std::string> keys;
  for (const auto& [key, value] : listed[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "clientId", "caseId", "powerOfAttorneyId", "expenseId",
                                             "originalFilename", "storedFilename", "relativePath", "category",
                                             "description", "documentDate", "mimeType", "fileSizeBytes", "sha256",
                                             "createdAt", "updatedAt"}));
}

TEST_F(AttachmentsTest, UpdatingReplacesTheThreeDetails) {
  ojson rec = add_file("a.txt", "a");
  const std::string id = rec["id"];
  ojson input = {{"id", id}, {"category", "EVIDENCE"}, {"description", " photos "}, {"documentDate", "2024-03-01"}};
  Reply r = h.call("attachment_update", {{"input", input}});
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_EQ(r.value["description"], "photos");
  // An update leaves the creation time and the digest alone, since it deals only with the details
  // and not with the stored file.
  EXPECT_EQ(r.value["createdAt"], rec["createdAt"]);
  EXPECT_EQ(r.value["sha256"], rec["sha256"]);

  // Only a category: the description and the date are cleared.
  r = h.call("attachment_update", {{"input", {{"id", id}, {"category", "OTHER"}, {"description", "   "}}}});
  ASSERT_TRUE(r.ok);
  // A description of blanks is trimmed to nothing and stored as null. A detail that is left out is
  // cleared, not kept, so a caller who changes one must send all three.
  EXPECT_TRUE(r.value["description"].is_null());
  EXPECT_TRUE(r.value["documentDate"].is_null());
  EXPECT_TRUE(r.value["mimeType"].is_null());
  EXPECT_EQ(list()[0], r.value);

  // Categories are matched with their case, so "Other" is not "OTHER".
  EXPECT_EQ(error_code(h.call("attachment_update", {{"input", {{"id", id}, {"category", "Other"}}}})),
            "VALIDATION_FAILED");
  EXPECT_EQ(error_code(h.call("attachment_update",
                              {{"input", {{"id", id}, {"category", "OTHER"}, {"documentDate", "2024-02-30"}}}})),
            "VALIDATION_FAILED");
  EXPECT_EQ(error_code(h.call("attachment_update", {{"input", {{"id", "nope"}, {"category", "OTHER"}}}})),
            "ATTACHMENT_NOT_FOUND");
}

TEST_F(AttachmentsTest, OpeningAndRevealingHandTheStoredPath) {
  ojson rec = add_file("a.txt", "a");
  const std::string id = rec["id"];
  const fs::path stored = store() / rec["relativePath"].get<std::string>();
  // Drops the log entry of the dialog that add_file opened, so the log compared below holds only
  // the two calls.
  h.shell().take_log();
  ASSERT_TRUE(h.call("attachment_open", {{"id", id}}).ok);
  ASSERT_TRUE(h.call("attachment_reveal", {{"id", id}}).ok);
  // The desktop gets the full path of the copy in the store, never that of the file the user
  // picked.
  EXPECT_EQ(h.shell().take_log(), ojson::array({{{"kind", "open"}, {"path", stored.string()}},
                                                 {{"kind", "reveal"}, {"path", stored.string()}}}));
  h.shell().fail_next("open");
  EXPECT_EQ(error_code(h.call("attachment_open", {{"id", id}})), "OPERATION_FAILED");
  h.shell().fail_next("reveal");
  EXPECT_EQ(error_code(h.call("attachment_reveal", {{"id", id}})), "OPERATION_FAILED");
  for (const char* cmd : {"attachment_open", "attachment_reveal"}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(error_code(h.call(cmd, {{"id", "unknown"}})), "ATTACHMENT_NOT_FOUND");
  }
  // The row stays while its file goes: that gives ATTACHMENT_SOURCE_MISSING, whereas an id without
  // a row gives ATTACHMENT_NOT_FOUND.
  fs::remove(stored);
  for (const char* cmd : {"attachment_open", "attachment_reveal"})
    EXPECT_EQ(error_code(h.call(cmd, {{"id", id}})), "ATTACHMENT_SOURCE_MISSING") << cmd;
  ASSERT_TRUE(h.call("app_lock").ok);
  // The copy is already gone, so APP_LOCKED shows that the lock is checked before the file is
  // looked for.
  for (const char* cmd : {"attachment_open", "attachment_reveal", "attachment_remove"})
    EXPECT_EQ(error_code(h.call(cmd, {{"id", id}})), "APP_LOCKED") << cmd;
  EXPECT_EQ(error_code(h.call("attachment_list", {{"input", ojson::object()}})), "APP_LOCKED");
}

TEST_F(AttachmentsTest, Removing) {
  ojson rec = add_file("a.txt", "a");
  Reply r = h.call("attachment_remove", {{"id", rec["id"]}});
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.value.is_null());
  EXPECT_TRUE(names_in(store()).empty());
  EXPECT_TRUE(list().empty());
  EXPECT_EQ(error_code(h.call("attachment_remove", {{"id", rec["id"]}})), "ATTACHMENT_NOT_FOUND");

  // A copy deleted by hand: the row goes without complaint.
  rec = add_file("b.txt", "b");
  fs::remove(store() / rec["relativePath"].get<std::string>());
  EXPECT_TRUE(h.call("attachment_remove", {{"id", rec["id"]}}).ok);
  EXPECT_TRUE(list().empty());

  // The copy cannot be moved aside: nothing changes.
  rec = add_file("c.txt", "c");
  const fs::path stored = store() / rec["relativePath"].get<std::string>();
  {
    // The plan works only inside this block, so the checks after it run on a normal file system.
    FaultPlan faults(store());
    // A removal first renames the copy to a removal name, then deletes the row, then deletes the
    // renamed file. Failing the rename stops it before the table is touched.
    faults.fail_path(stored, files::Op::Rename, EBUSY);
    EXPECT_EQ(error_code(h.call("attachment_remove", {{"id", rec["id"]}})), "OPERATION_FAILED");
  }
  EXPECT_EQ(list().size(), 1u);
  EXPECT_TRUE(store_matches_table());

  // The last deletion fails: the row is gone, the copy stays under the removal
  // name, and the next unlock removes it so backups work again.
  const fs::path removal = store() / (rec["id"].get<std::string>() + ".deleting");
  {
    FaultPlan faults(store());
    faults.fail_path(removal, files::Op::Remove, EBUSY);
    // The reply is an error although the row is already deleted, so a failed removal does not mean
    // that the document is still listed.
    EXPECT_EQ(error_code(h.call("attachment_remove", {{"id", rec["id"]}})), "OPERATION_FAILED");
  }
  EXPECT_TRUE(list().empty());
  EXPECT_TRUE(fs::exists(removal));
  // The leftover file has no row, and that alone makes the collector refuse the store until the
  // sweep at the next unlock.
  EXPECT_FALSE(store_matches_table());
  relock();
  EXPECT_TRUE(store_matches_table());
}

// A row whose stored name reaches out of the store (a damaged or hand-edited
// database) names no file: opening and revealing hand nothing to the desktop, a
// removal touches nothing, and the vault's own files stay where they are.
TEST_F(AttachmentsTest, AStoredNameOutsideTheStoreNamesNoFile) {
  const std::string security_before = slurp(h.data_dir() / "security.json");
  // A file that really exists one level up, the parent folder itself, and a path into a subfolder:
  // a stored name has to be a single plain name.
  for (const char* stored : {"../security.json", "..", "sub/x.pdf"}) {
    SCOPED_TRACE(stored);
    ojson rec = add_file("a.txt", "a");
    const std::string id = rec["id"];
    run_sql(h, "UPDATE attachments SET relative_path = '" + std::string(stored) + "' WHERE id = '" + id + "'");
    h.shell().take_log();
    // "sub/x.pdf" does not exist, yet the code is not the one for a missing file, so the name is
    // judged before the file is looked for.
    for (const char* cmd : {"attachment_open", "attachment_reveal", "attachment_remove"})
      EXPECT_EQ(error_code(h.call(cmd, {{"id", id}})), "VALIDATION_FAILED") << cmd;
    EXPECT_TRUE(h.shell().take_log().empty());
    EXPECT_EQ(list().size(), 1u);
    // The command refuses this row, so it is deleted by SQL to let the next round count one row
    // again. Its copy stays in the store, which is why this test never calls store_matches_table.
    run_sql(h, "DELETE FROM attachments WHERE id = '" + id + "'");
  }
  EXPECT_EQ(slurp(h.data_dir() / "security.json"), security_before);
}

TEST_F(AttachmentsTest, ArgumentsAreDecodedBeforeAnyWork) {
  struct Bad {
    const char* cmd;
    ojson args;
    const char* text;
  };
  // With an empty input the token is reported first, and the category only once a token is given.
  // Missing, null and wrongly typed values each have their own wording.
  const Bad cases[] = {
      {"attachment_add", {{"input", ojson::object()}},
       "invalid args `input` for command `attachment_add`: missing field `sourceToken`"},
      {"attachment_add", {{"input", {{"sourceToken", "t"}}}},
       "invalid args `input` for command `attachment_add`: missing field `category`"},
      {"attachment_add", {{"input", nullptr}},
       "invalid args `input` for command `attachment_add`: invalid type: null, expected struct AttachmentInput"},
      {"attachment_update", {{"input", {{"id", "x"}, {"category", nullptr}}}},
       "invalid args `input` for command `attachment_update`: invalid type: null, expected a string"},
      {"attachment_list", {{"input", ojson::array()}},
       "invalid args `input` for command `attachment_list`: invalid length 0, expected struct AttachmentListInput "
       "with 4 elements"},
      {"attachment_open", ojson::object(),
       "invalid args `id` for command `attachment_open`: command attachment_open missing required key id"},
      {"attachment_remove", {{"id", 5}},
       "invalid args `id` for command `attachment_remove`: invalid type: integer `5`, expected a string"},
  };
  // Even while the gate is held: the argument answer comes first.
  auto gate = h.state().begin_operation();
  ASSERT_TRUE(gate.ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    // These rejections are compared as whole text, not by error code, so any change in the wording
    // fails here.
    EXPECT_EQ(rejection_text(h.call(c.cmd, c.args)), c.text);
  }
}

TEST_F(AttachmentsTest, UnknownMembersAreIgnored) {
  // Keys are matched with their case, so "CaseId" is skipped like "foo" and the document is left
  // without an owner.
  Reply r = add(pick(user_file("a.txt", "a")), {{"CaseId", case_id}, {"foo", 1}});
  EXPECT_EQ(error_code(r), "VALIDATION_FAILED") << "no owner once the misspelt key is skipped";
  h.shell().queue_dialog(chosen(user_file("b.txt", "b")));
  EXPECT_TRUE(h.call("attachment_select_source", {{"anything", true}}).ok);
}

// Every file-system step of an add and of a removal made to fail, once and as a
// crash: no row ever loses its file, and after the next unlock's sweep the store
// holds exactly the files the table names.
TEST_F(AttachmentsTest, FaultsInEveryStepOfAddAndRemove) {
  // A bystander that lives through every round; its row and content must come out of all the
  // faults unchanged.
  ojson keep = add_file("keep.txt", "kept document");
  for (FaultPlan::Mode mode : {FaultPlan::Mode::Once, FaultPlan::Mode::Crash}) {
    for (const char* op : {"add", "remove"}) {
      // The loop has no fixed end. If an add takes k steps, rounds 1 to k each fail one of them,
      // and round k + 1 meets no fault and ends the loop. A step added to the code later is
      // covered without touching the test.
      for (std::size_t n = 1;; ++n) {
        SCOPED_TRACE(std::string(op) + " step " + std::to_string(n) +
                     (mode == FaultPlan::Mode::Crash ? " crash" : " error"));
        std::string token;
        ojson victim;
        if (std::string(op) == "add") {
          // The pick, or the document to be removed, is prepared before the plan is armed, so that
          // only steps of the command under test are counted.
          token = pick(user_file("new.pdf", std::string(3000, 'n')));
        } else {
          victim = add_file("old.pdf", "old");
        }
        bool fired = false;
        Reply r;
        {
          FaultPlan faults(h.data_dir());
          faults.arm(n, mode);
          r = std::string(op) == "add" ? add(token, {{"caseId", case_id}})
                                       : h.call("attachment_remove", {{"id", victim["id"]}});
          // Read inside the block, because the plan ends with it; the relock and the checks below
          // must run without faults.
          fired = faults.fired();
        }
        // Every fault has to reach the caller as an error, and a run without one has to succeed.
        EXPECT_EQ(r.ok, !fired) << r.value.dump();
        EXPECT_TRUE(every_row_has_its_file());
        // The unlock sweeps what the failed step left behind; only after it can the strict
        // comparison be expected to hold.
        relock();
        EXPECT_TRUE(store_matches_table());
        // Tidy for the next step: only the kept document and the one that may have been added.
        for (const auto& row : list()) {
          // A failed step may or may not have left its document in the table. Removing whatever is
          // there besides the kept one gives each round the same start.
          if (row["id"] != keep["id"]) {
            ASSERT_TRUE(h.call("attachment_remove", {{"id", row["id"]}}).ok);
          }
        }
        if (!fired) break;
      }
    }
  }
  EXPECT_EQ(list().size(), 1u);
  EXPECT_EQ(slurp(store() / keep["relativePath"].get<std::string>()), "kept document");
}

}  // namespace
}  // namespace tavrilo
