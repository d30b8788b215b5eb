// Permanent deletion as the page drives it: deletion_preview, deletion_commit and
// deletion_retry_cleanup through the dispatcher against a real vault holding a
// small office (clients, cases, powers of attorney, hearings, tasks, money and
// documents with their files), with the file-system steps and the statements of
// the execution and the clean-up made to fail one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "db/database.h"
#include "services/vault/delete_all.h"
#include "support/fault_plan.h"
#include "support/harness.h"
#include "support/records_fixture.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::error_code;
using testing::FaultPlan;
using testing::Harness;
using testing::init_vault;
using testing::names_in;
using testing::put;
using testing::rejection_text;
using testing::run_sql;
using ojson = nlohmann::ordered_json;

// Ids of the fixture's records: "00000000-0000-4000-8000-<12 digits>".
std::string id(int n) {
  // Pads the number to twelve digits, so id(11) ends in ten zeros and "11". An int never prints
  // longer than eleven characters, which keeps the padding count above zero. Equal lengths make
  // text order follow number order, and the expected lists sorted by entity_id rely on that.
  std::string digits = std::to_string(n);
  return "00000000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

// Rows that hang on a case take their numbers from it as n * 100 + k: case 11 has hearing 1101,
// task 1102 and so on up to expense 1106. Documents use 901 to 904, so no two fixture records
// share an id.
constexpr int kClientA = 1, kClientB = 2;          // A archived, B active
constexpr int kCase1 = 11, kCase2 = 12, kCase3 = 13;  // 1 and 2 of A (archived), 3 of B (active)
constexpr int kPoaA = 21;

// Carries its own SQL quotes, so it is pasted into a statement as it is and must not go through
// q().
const char* const kNow = "'2026-01-01T00:00:00.000Z'";

// Adds the outer quotes without doubling any inside, so it is meant for text that has no
// apostrophe, such as ids and the fixture's file names.
std::string q(const std::string& s) { return "'" + s + "'"; }

// One archived client with two archived cases and a power of attorney, each
// case carrying a hearing, a task, an opponent, a fee agreement, a payment and
// an expense with a receipt; a document on the client and on a case. A second,
// active client with its own case and document stays throughout.
void make_office(Harness& h) {
  // The statements are collected into one script and run together at the end. Clients come before
  // cases, and cases before the rows that name them, so each reference points at a row already
  // inserted.
  std::string sql;
  auto client = [&](int n, bool archived) {
    sql += "INSERT INTO clients (id, internal_number, full_name, archived_at, created_at, updated_at) VALUES (" +
           q(id(n)) + ", 'C-" + std::to_string(n) + "', 'Client " + std::to_string(n) + "', " +
           (archived ? kNow : "NULL") + ", " + kNow + ", " + kNow + ");";
  };
  // The owner is written twice, as the case's client and as the payer of its payment. A test that
  // takes the client off a case therefore has to remove the payment too.
  auto a_case = [&](int n, int owner, bool archived) {
    const std::string c = q(id(n));
    sql += "INSERT INTO cases (id, internal_number, archived_at, created_at, updated_at) VALUES (" + c + ", 'K-" +
           std::to_string(n) + "', " + (archived ? kNow : "NULL") + ", " + kNow + ", " + kNow + ");";
    sql += "INSERT INTO case_clients (case_id, client_id, created_at, updated_at) VALUES (" + c + ", " +
           q(id(owner)) + ", " + kNow + ", " + kNow + ");";
    sql += "INSERT INTO hearings (id, case_id, hearing_date, created_at, updated_at) VALUES (" + q(id(n * 100 + 1)) +
           ", " + c + ", '2026-02-01', " + kNow + ", " + kNow + ");";
    sql += "INSERT INTO tasks (id, case_id, title, due_date, created_at, updated_at) VALUES (" + q(id(n * 100 + 2)) +
           ", " + c + ", 'File', '2026-02-01', " + kNow + ", " + kNow + ");";
    sql += "INSERT INTO case_opponents (id, case_id, full_name, created_at, updated_at) VALUES (" +
           q(id(n * 100 + 3)) + ", " + c + ", 'Opponent', " + kNow + ", " + kNow + ");";
    sql += "INSERT INTO case_fee_agreements (id, case_id, amount_minor, created_at, updated_at) VALUES (" +
           q(id(n * 100 + 4)) + ", " + c + ", 5000, " + kNow + ", " + kNow + ");";
    sql += "INSERT INTO payments (id, case_id, payer_client_id, amount_minor, payment_date, created_at, updated_at) "
           "VALUES (" + q(id(n * 100 + 5)) + ", " + c + ", " + q(id(owner)) + ", 1000, '2026-01-02', " + kNow + ", " +
           kNow + ");";
    sql += "INSERT INTO expenses (id, case_id, amount_minor, expense_date, expense_type, created_at, updated_at) "
           "VALUES (" + q(id(n * 100 + 6)) + ", " + c + ", 300, '2026-01-03', 'COURT_FEE', " + kNow + ", " + kNow +
           ");";
  };
  client(kClientA, true);
  client(kClientB, false);
  a_case(kCase1, kClientA, true);
  a_case(kCase2, kClientA, true);
  a_case(kCase3, kClientB, false);
  sql += "INSERT INTO powers_of_attorney (id, internal_sequence, archived_at, created_at, updated_at) VALUES (" +
         q(id(kPoaA)) + ", 'P-1', " + kNow + ", " + kNow + ", " + kNow + ");";
  // This insert names no columns and so depends on the table's column order: power of attorney,
  // client, time. Client A is the sole client on it, which lets a deletion of A sweep it.
  sql += "INSERT INTO power_of_attorney_clients VALUES (" + q(id(kPoaA)) + ", " + q(id(kClientA)) + ", " + kNow + ");";
  sql += "INSERT INTO power_of_attorney_lawyers (id, power_of_attorney_id, full_name, created_at, updated_at) VALUES (" +
         q(id(kPoaA * 100 + 1)) + ", " + q(id(kPoaA)) + ", 'Lawyer', " + kNow + ", " + kNow + ");";
  run_sql(h, sql);
}

// Every stored file holds "x"; its row says so, so a backup's check of the store passes.
const char* const kSha256OfX = "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881";

// A document row and its file in the store.
void add_document(Harness& h, int n, const std::string& owner_column, int owner, const std::string& file) {
  // owner_column picks which one of client_id, case_id or expense_id is filled; the others are
  // left to their defaults. The size of 1 and the hash have to agree with the single "x" written
  // below.
  run_sql(h, "INSERT INTO attachments (id, " + owner_column +
                 ", original_filename, stored_filename, relative_path, file_size_bytes, sha256, created_at, "
                 "updated_at) VALUES (" +
                 q(id(n)) + ", " + q(id(owner)) + ", 'scan.pdf', " + q(file) + ", " + q(file) + ", 1, '" + kSha256OfX +
                 "', " + kNow + ", " + kNow + ")");
  fs::create_directories(h.data_dir() / "attachments");
  put(h.data_dir() / "attachments" / file, "x");
}

// The fixture's documents: on client A, case 1, the expense of case 2 and client B.
void add_documents(Harness& h) {
  // The first three reach client A by three routes: directly, through a case, and through an
  // expense of a case (12 * 100 + 6 = 1206). Deleting A therefore concerns three files, and
  // emptying the vault four.
  add_document(h, 901, "client_id", kClientA, "a.pdf");
  add_document(h, 902, "case_id", kCase1, "case1.pdf");
  add_document(h, 903, "expense_id", kCase2 * 100 + 6, "receipt2.pdf");
  add_document(h, 904, "client_id", kClientB, "b.pdf");
}

// Each instance builds a new unlocked vault with the whole fixture, so tests and loop rounds that
// spoil the data don't affect one another. The order matters: documents name records that
// make_office inserts, and the index has to be rebuilt after both.
struct Office {
  Harness h;
  Office() {
    init_vault(h);
    make_office(h);
    add_documents(h);
    // Written behind the application's back: indexed as an unlock would.
    EXPECT_TRUE(h.call("search_rebuild_index").ok);
  }
};

// Opens its own connection to the database file instead of asking the application, so it sees just
// what has been committed and doesn't need the session to be open. The query has to give at least
// one row; its first column is the answer.
std::int64_t count(Harness& h, const std::string& sql) {
  auto conn = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", testing::data_key_of(h.data_dir()));
  EXPECT_TRUE(conn.ok());
  auto st = conn->prepare(sql);
  EXPECT_TRUE(st.ok()) << sql;
  EXPECT_TRUE(st->step().value());
  return st->column_int64(0);
}

// Collects the first column of each row in the order the query gives them. Without ORDER BY that
// order is not settled, so callers expecting several rows sort in SQL or compare by counting.
std::vector<std::string> texts(Harness& h, const std::string& sql) {
  auto conn = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", testing::data_key_of(h.data_dir()));
  std::vector<std::string> out;
  auto st = conn->prepare(sql);
  while (st->step().value()) out.push_back(st->column_text(0));
  return out;
}

ojson client_target(int n) { return {{"kind", "client"}, {"id", id(n)}}; }
ojson case_target(int n) { return {{"kind", "case"}, {"id", id(n)}}; }
ojson all_target() { return {{"kind", "all"}}; }

Reply preview(Harness& h, const ojson& target) { return h.call("deletion_preview", {{"target", target}}); }
// The target is sent again beside the token, which lets a test commit a token for something other
// than what was previewed. A safety backup is made only when a test asks for one.
Reply commit(Harness& h, const ojson& target, const std::string& token, bool backup_first = false) {
  return h.call("deletion_commit",
                {{"input", {{"target", target}, {"token", token}, {"backupFirst", backup_first}}}});
}
// After a failed preview this notes the failure and gives an empty string, so the test goes on to
// its next check instead of throwing on a reply that has no token.
std::string token_of(const Reply& r) {
  EXPECT_TRUE(r.ok) << r.value.dump();
  return r.ok ? r.value["token"].get<std::string>() : std::string();
}
// Builds the whole reply so that tests can compare it in one go. Ordered JSON compares its keys in
// sequence, so these four have to stand in the order the command writes them.
ojson result(std::uint64_t files, std::uint64_t entries, bool reset, bool backup) {
  return {{"failedManagedFiles", files}, {"failedVaultEntries", entries}, {"resetComplete", reset},
          {"backupCreated", backup}};
}

// Only finished names ending in .qxvbackup are counted; anything else lying in the folder is
// passed over.
std::size_t backups_in(const fs::path& data_dir) {
  std::size_t n = 0;
  for (const auto& name : names_in(data_dir / "Backups")) n += name.ends_with(".qxvbackup") ? 1 : 0;
  return n;
}

std::vector<std::string> store(Harness& h) { return names_in(h.data_dir() / "attachments"); }

// What must hold after any interruption: every document row's file is there,
// and every stored file belongs to a document row or waits in the outbox.
void expect_store_consistent(Harness& h) {
  // An outbox row whose file is already gone is allowed, since a stop between removing the file
  // and removing its row leaves just that. A document row without its file, or a file nobody
  // names, is not.
  const auto rows = texts(h, "SELECT relative_path FROM attachments");
  const auto outbox = texts(h, "SELECT relative_path FROM pending_file_deletions");
  const auto files = store(h);
  for (const auto& r : rows) EXPECT_TRUE(std::count(files.begin(), files.end(), r) == 1) << "row without file " << r;
  for (const auto& f : files) {
    const bool accounted = std::count(rows.begin(), rows.end(), f) + std::count(outbox.begin(), outbox.end(), f) > 0;
    EXPECT_TRUE(accounted) << "file without row " << f;
  }
}

// ---- arguments ------------------------------------------------------------

TEST(DeletionArguments, RejectsMalformedTargetsAndInputsWithTheReadersText) {
  // No vault is created here: the arguments are refused while they are being read, before the
  // state of a vault could matter.
  Harness h;
  struct Case {
    const char* cmd;
    ojson args;
    const char* expected;
  };
  // In the array form the first element is the kind and the rest are its fields, so ["client"] is
  // reported as length 0 and ["case","a","b"] as length 2. The input of a commit is counted whole:
  // two elements are too few for its three fields, and a fourth is refused as surplus.
  const Case cases[] = {
      {"deletion_preview", ojson::object(), "missing required key target"},
      {"deletion_preview", {{"target", {{"id", "x"}}}}, "missing field `kind`"},
      {"deletion_preview", {{"target", {{"kind", "Client"}, {"id", "x"}}}},
       "unknown variant `Client`, expected one of `client`, `case`, `all`"},
      {"deletion_preview", {{"target", {{"kind", 3}}}}, "expected variant identifier"},
      {"deletion_preview", {{"target", {{"kind", "case"}}}}, "missing field `id`"},
      {"deletion_preview", {{"target", {{"kind", "client"}, {"id", 7}}}}, "expected a string"},
      {"deletion_preview", {{"target", ojson::array()}}, "missing field `kind`"},
      {"deletion_preview", {{"target", {"client"}}},
       "invalid length 0, expected struct variant DeletionTarget::Client with 1 element"},
      {"deletion_preview", {{"target", {"case", "a", "b"}}},
       "invalid length 2, expected struct variant DeletionTarget::Case with 1 element"},
      {"deletion_preview", {{"target", "all"}}, "expected internally tagged enum DeletionTarget"},
      {"deletion_commit", {{"input", {{"target", {{"kind", "all"}}}, {"token", "t"}}}}, "missing field `backupFirst`"},
      {"deletion_commit", {{"input", {{"token", "t"}, {"backupFirst", false}}}}, "missing field `target`"},
      {"deletion_commit", {{"input", ojson::array({ojson::array({"all"}), "t"})}},
       "invalid length 2, expected struct DeletionInput with 3 elements"},
      {"deletion_commit", {{"input", ojson::array({ojson::array({"all"}), "t", false, 1})}},
       "expected fewer elements in array"},
      {"deletion_commit", {{"input", 5}}, "expected struct DeletionInput"},
  };
  for (const auto& c : cases) {
    const Reply r = h.call(c.cmd, c.args);
    EXPECT_FALSE(r.ok);
    // Only a part of the message is looked for, because the reader puts the command and argument
    // names in front of it. A mismatch prints the arguments, which tells the table's rows apart.
    EXPECT_NE(rejection_text(r).find(c.expected), std::string::npos) << c.args.dump() << " -> " << r.value.dump();
  }
}

TEST(DeletionArguments, AcceptsTheLenientForms) {
  Office o;
  // "id" beside "all" is dropped; the array form of a case is read in order.
  const Reply all = preview(o.h, {{"kind", "all"}, {"id", "x"}});
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(all.value["counts"].size(), 21u);
  const Reply as_array = preview(o.h, ojson::array({"case", id(kCase1)}));
  ASSERT_TRUE(as_array.ok) << as_array.value.dump();
  // A count of one case shows that the array was read as a case target with its id in second
  // place.
  EXPECT_EQ(as_array.value["counts"]["cases"], 1);
}

// ---- plan and preview -----------------------------------------------------

TEST(DeletionPreview, CountsWhatAClientDeletionSweepsAndWhatADeleteAllEmpties) {
  Office o;
  const Reply r = preview(o.h, client_target(kClientA));
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_EQ(r.value["token"].get<std::string>().size(), 36u);
  // Cases 11 and 12 bring one row each to the tables that count 2. The three attachments are 901
  // on the client, 902 on case 11 and 903 on the expense of case 12. Client B's rows appear
  // nowhere in the numbers.
  const ojson expected = {{"attachments", 3},
                          {"case_clients", 2},
                          {"case_fee_agreements", 2},
                          {"case_opponents", 2},
                          {"cases", 2},
                          {"clients", 1},
                          {"expenses", 2},
                          {"hearings", 2},
                          {"payments", 2},
                          {"power_of_attorney_clients", 1},
                          {"power_of_attorney_lawyers", 1},
                          {"powers_of_attorney", 1},
                          {"tasks", 2}};
  EXPECT_EQ(r.value["counts"], expected);
  EXPECT_EQ(r.value["managedFiles"], 3);
  // The vault's own files are not touched by deleting one client, so they count as zero here; the
  // preview of a full deletion below gives their real number.
  EXPECT_EQ(r.value["vaultFiles"], 0);

  const Reply all = preview(o.h, all_target());
  ASSERT_TRUE(all.ok);
  std::vector<std::string> keys;
  for (auto it = all.value["counts"].begin(); it != all.value["counts"].end(); ++it) keys.push_back(it.key());
  // The full deletion also lists tables that a client's preview leaves out, such as settings,
  // backup history, the search index and the outbox. The keys come in alphabetical order, and a
  // table added to the schema's deletion list has to be added here.
  EXPECT_EQ(keys, (std::vector<std::string>{"app_metadata", "app_settings", "attachments", "backup_history",
                                            "case_clients", "case_fee_agreements", "case_opponents", "cases",
                                            "clients", "expenses", "hearings", "lawyer_profile", "payments",
                                            "pending_file_deletions", "power_of_attorney_clients",
                                            "power_of_attorney_lawyers", "powers_of_attorney", "search_index",
                                            "spike_records", "tasks", "usage_counters"}));
  // Both clients are counted although B is active: being archived is a condition for deleting a
  // client or a case, not for emptying the vault.
  EXPECT_EQ(all.value["counts"]["clients"], 2);
  EXPECT_EQ(all.value["counts"]["app_settings"], 1);
  EXPECT_EQ(all.value["managedFiles"], 4);
  // Compared with the function that counts these files on disk rather than with a fixed number, so
  // the test doesn't depend on how many files the vault happens to keep.
  EXPECT_EQ(all.value["vaultFiles"], count_vault_artifact_files(o.h.data_dir()).value());
}

TEST(DeletionPreview, RefusesTargetsThatAreMissingActiveOrShared) {
  struct Case {
    const char* name;
    std::string setup;
    ojson target;
    const char* code;
  };
  const std::string a = q(id(kClientA));
  // The sharing cases each tie something kept to something swept: hearing 1301 continuing hearing
  // 1101, or client B's document naming a.pdf, whose removal would leave B's row without a file.
  // The path with a NUL would read as "b.pdf", B's own file, if it were cut at the NUL.
  const std::vector<Case> cases = {
      {"unknown client", "", client_target(99), "CLIENT_NOT_FOUND"},
      {"unknown case", "", case_target(99), "CASE_NOT_FOUND"},
      {"active client", "", client_target(kClientB), "DELETION_NOT_ARCHIVED"},
      {"active case", "", case_target(kCase3), "DELETION_NOT_ARCHIVED"},
      {"a swept case is active", "UPDATE cases SET archived_at = NULL WHERE id = " + q(id(kCase1)),
       client_target(kClientA), "DELETION_NOT_ARCHIVED"},
      {"a swept power of attorney is active",
       "UPDATE powers_of_attorney SET archived_at = NULL WHERE id = " + q(id(kPoaA)), client_target(kClientA),
       "DELETION_NOT_ARCHIVED"},
      // Sharing is tested before activity: the shared case is also active.
      {"a swept case has another client",
       "INSERT INTO case_clients (case_id, client_id, created_at, updated_at) VALUES (" + q(id(kCase1)) + ", " +
           q(id(kClientB)) + ", 'n', 'n'); UPDATE cases SET archived_at = NULL WHERE id = " + q(id(kCase1)),
       client_target(kClientA), "DELETION_SHARED_INTEGRITY"},
      {"a swept power of attorney names another client",
       "INSERT INTO power_of_attorney_clients VALUES (" + q(id(kPoaA)) + ", " + q(id(kClientB)) + ", 'n')",
       client_target(kClientA), "DELETION_SHARED_INTEGRITY"},
      {"a case with two clients",
       "INSERT INTO case_clients (case_id, client_id, created_at, updated_at) VALUES (" + q(id(kCase1)) + ", " +
           q(id(kClientB)) + ", 'n', 'n')",
       case_target(kCase1), "DELETION_SHARED_INTEGRITY"},
      {"a retained hearing continues a swept one",
       "UPDATE hearings SET previous_hearing_id = " + q(id(kCase1 * 100 + 1)) + " WHERE id = " +
           q(id(kCase3 * 100 + 1)),
       case_target(kCase1), "DELETION_SHARED_INTEGRITY"},
      {"a retained document stores the same file",
       "UPDATE attachments SET relative_path = 'a.pdf' WHERE id = " + q(id(904)), client_target(kClientA),
       "DELETION_SHARED_INTEGRITY"},
      {"a stored path with a slash", "UPDATE attachments SET relative_path = '../x' WHERE id = " + q(id(901)),
       client_target(kClientA), "VALIDATION_FAILED"},
      {"a stored path with a NUL", "UPDATE attachments SET relative_path = 'b.pdf' || char(0) || 'x' WHERE id = " +
                                       q(id(901)),
       client_target(kClientA), "VALIDATION_FAILED"},
      {"a stored path with a control character",
       "UPDATE attachments SET relative_path = 'b' || char(10) || '.pdf' WHERE id = " + q(id(901)),
       client_target(kClientA), "VALIDATION_FAILED"},
  };
  for (const auto& c : cases) {
    // A new office for each row, because the setups change archive marks, links and paths that the
    // next row expects to find as the fixture made them.
    Office o;
    if (!c.setup.empty()) run_sql(o.h, c.setup);
    // Taken after the setup, so the comparison below covers the preview alone. Planning a deletion
    // must leave the database file the same byte for byte, even when it ends in a refusal.
    const auto before = testing::slurp(o.h.data_dir() / "tavrilo.sqlite");
    EXPECT_EQ(error_code(preview(o.h, c.target)), c.code) << c.name;
    EXPECT_EQ(testing::slurp(o.h.data_dir() / "tavrilo.sqlite"), before) << c.name << ": the plan changed the file";
  }
}

TEST(DeletionPreview, ArchivedCaseWithOneOrNoClientPassesAndMissingFilesAreNotCounted) {
  Office o;
  // The row stays while its file goes, which separates the two numbers: one attachment is counted
  // in the tables and no managed file on disk.
  fs::remove(o.h.data_dir() / "attachments" / "case1.pdf");
  const Reply one = preview(o.h, case_target(kCase1));
  ASSERT_TRUE(one.ok) << one.value.dump();
  EXPECT_EQ(one.value["managedFiles"], 0);
  EXPECT_EQ(one.value["counts"]["attachments"], 1);
  // The payment names the client as payer, so it is removed before the link between client and
  // case. What remains is an archived case with no client, and its preview still lists
  // case_clients and clients, with zero.
  run_sql(o.h, "DELETE FROM payments WHERE case_id = " + q(id(kCase2)) + "; DELETE FROM case_clients WHERE case_id = " +
                   q(id(kCase2)));
  const Reply none = preview(o.h, case_target(kCase2));
  ASSERT_TRUE(none.ok) << none.value.dump();
  EXPECT_EQ(none.value["counts"]["case_clients"], 0);
  EXPECT_EQ(none.value["counts"]["clients"], 0);
}

TEST(DeletionPreview, AStoreFolderThatIsALinkIsRefused) {
  Office o;
  const fs::path store = o.h.data_dir() / "attachments";
  // The folder is moved and linked back under its old name, so its files can still be reached
  // through it. The refusal is thus due to the link itself and not to files that can't be found.
  fs::rename(store, o.h.data_dir() / "elsewhere");
  fs::create_directory_symlink(o.h.data_dir() / "elsewhere", store);
  EXPECT_EQ(error_code(preview(o.h, client_target(kClientA))), "VALIDATION_FAILED");
}

// ---- commit ---------------------------------------------------------------

TEST(DeletionCommit, AClientGoesWithEverythingThatRefersToItAndItsFiles) {
  Office o;
  // Two clients, three cases and one power of attorney make six entries; hearings, tasks and
  // documents have none of their own. After the deletion two are left, client B and case 13.
  EXPECT_EQ(count(o.h, "SELECT count(*) FROM search_index"), 6);
  const std::string token = token_of(preview(o.h, client_target(kClientA)));
  const Reply r = commit(o.h, client_target(kClientA), token);
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_EQ(r.value, result(0, 0, false, false));
  // Only client B's records remain, in every table.
  EXPECT_EQ(texts(o.h, "SELECT id FROM clients"), std::vector<std::string>{id(kClientB)});
  EXPECT_EQ(texts(o.h, "SELECT id FROM cases"), std::vector<std::string>{id(kCase3)});
  // Counting the rows of any case but B's catches a row left behind by either swept case. These
  // six tables all carry case_id, so one query serves them.
  for (const char* table : {"hearings", "tasks", "case_opponents", "case_fee_agreements", "payments", "expenses"})
    EXPECT_EQ(count(o.h, std::string("SELECT count(*) FROM ") + table + " WHERE case_id <> " + q(id(kCase3))), 0)
        << table;
  EXPECT_EQ(count(o.h, "SELECT count(*) FROM powers_of_attorney"), 0);
  EXPECT_EQ(count(o.h, "SELECT count(*) FROM power_of_attorney_lawyers"), 0);
  EXPECT_EQ(texts(o.h, "SELECT relative_path FROM attachments"), std::vector<std::string>{"b.pdf"});
  EXPECT_EQ(store(o.h), std::vector<std::string>{"b.pdf"});
  // An empty outbox shows that the clean-up ran within the commit: each file was removed and its
  // record then taken off the list, with nothing left for a retry.
  EXPECT_EQ(count(o.h, "SELECT count(*) FROM pending_file_deletions"), 0);
  EXPECT_EQ(texts(o.h, "SELECT entity_id FROM search_index ORDER BY entity_id"),
            (std::vector<std::string>{id(kClientB), id(kCase3)}));
  // Used again: the plan comes first and finds the client gone.
  EXPECT_EQ(error_code(commit(o.h, client_target(kClientA), token)), "CLIENT_NOT_FOUND");
}

TEST(DeletionCommit, ACaseGoesAndItsClientStays) {
  Office o;
  // The preview is run while the arguments are being worked out, so its token is ready before the
  // commit is sent. Case 12 can go alone although its client has a second case.
  const Reply r = commit(o.h, case_target(kCase2), token_of(preview(o.h, case_target(kCase2))));
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_EQ(count(o.h, "SELECT count(*) FROM cases WHERE id = " + q(id(kCase2))), 0);
  EXPECT_EQ(count(o.h, "SELECT count(*) FROM clients"), 2);
  EXPECT_EQ(count(o.h, "SELECT count(*) FROM cases"), 2);
  // The receipt of the case's expense went with it.
  EXPECT_EQ(store(o.h), (std::vector<std::string>{"a.pdf", "b.pdf", "case1.pdf"}));
  // Only the case left the search index.
  EXPECT_EQ(texts(o.h, "SELECT entity_id FROM search_index ORDER BY entity_id"),
            (std::vector<std::string>{id(kClientA), id(kClientB), id(kCase1), id(kCase3), id(kPoaA)}));
}

TEST(DeletionCommit, RefusesWhatDiffersFromThePreviewAndDeletesNothing) {
  struct Case {
    const char* name;
    // Runs between the preview and the commit, may disturb the vault, and hands back the token to
    // send. Nearly all rows give back the real one, so what expires it is the disturbance.
    std::function<std::string(Harness&, const std::string& token)> between;  // answers the token to commit with
    ojson commit_target;
  };
  // The preview is bound to more than its target: an edit to client B, a file gone from the store,
  // a new session or a later preview each end it. Case 11 in the second row could be deleted in
  // its own right, so the refusal there comes from the mismatch with the token.
  const std::vector<Case> cases = {
      {"another token", [](Harness&, const std::string&) { return std::string(36, 'f'); }, client_target(kClientA)},
      {"another target", [](Harness&, const std::string& t) { return t; }, case_target(kCase1)},
      {"a record outside the target edited",
       [](Harness& h, const std::string& t) {
         run_sql(h, "UPDATE clients SET notes = 'new' WHERE id = " + q(id(kClientB)));
         return t;
       },
       client_target(kClientA)},
      {"a counted file removed",
       [](Harness& h, const std::string& t) {
         fs::remove(h.data_dir() / "attachments" / "a.pdf");
         return t;
       },
       client_target(kClientA)},
      {"a lock and unlock",
       [](Harness& h, const std::string& t) {
         EXPECT_TRUE(h.call("app_lock").ok);
         EXPECT_TRUE(h.call("app_unlock", {{"password", testing::kPassword}}).ok);
         return t;
       },
       client_target(kClientA)},
      {"a second preview replaced the first",
       [](Harness& h, const std::string& t) {
         EXPECT_TRUE(preview(h, case_target(kCase1)).ok);
         return t;
       },
       client_target(kClientA)},
  };
  for (const auto& c : cases) {
    Office o;
    const std::string token = token_of(preview(o.h, client_target(kClientA)));
    const std::string sent = c.between(o.h, token);
    EXPECT_EQ(error_code(commit(o.h, c.commit_target, sent)), "DELETION_PREVIEW_EXPIRED") << c.name;
    EXPECT_EQ(count(o.h, "SELECT count(*) FROM clients"), 2) << c.name;
  }
}

// A preview that succeeds takes the place of the one before it, as the test above shows; one that
// is refused must not, or a mistaken click would cost the user a valid token.
TEST(DeletionCommit, AFailedPreviewLeavesTheEarlierOneCommittable) {
  Office o;
  const std::string token = token_of(preview(o.h, client_target(kClientA)));
  EXPECT_EQ(error_code(preview(o.h, client_target(kClientB))), "DELETION_NOT_ARCHIVED");
  EXPECT_TRUE(commit(o.h, client_target(kClientA), token).ok);
}

TEST(DeletionCommit, AClientOrCaseSafetyBackupStaysInTheBackupsFolderWithoutADialog) {
  Office o;
  const Reply r = commit(o.h, case_target(kCase1), token_of(preview(o.h, case_target(kCase1))), true);
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_EQ(r.value, result(0, 0, false, true));
  EXPECT_EQ(backups_in(o.h.data_dir()), 1u);
  // Reads everything the shell was asked to do. The backup of a client or case deletion goes
  // straight to the Backups folder, whereas a full deletion has to ask for a place outside it.
  for (const auto& entry : o.h.shell().take_log()) EXPECT_NE(entry["kind"], "dialog");
}

// A statement that fails half-way through the transaction (a trigger raising
// on the table's deletion) leaves every table as it was, outbox included.
TEST(DeletionCommit, AFailingStatementRollsEverythingBack) {
  // These are the thirteen tables a client's preview counts, and the fixture has a row to delete
  // in each of them, so the trigger is reached whichever table it sits on.
  for (const char* table : {"attachments", "payments", "expenses", "tasks", "hearings", "case_fee_agreements",
                            "case_opponents", "case_clients", "cases", "power_of_attorney_lawyers",
                            "power_of_attorney_clients", "powers_of_attorney", "clients"}) {
    Office o;
    // The trigger is created before the preview, because a change made to the database between
    // preview and commit can expire the token, and the failing statement would then not be
    // reached.
    run_sql(o.h, std::string("CREATE TRIGGER fail_here BEFORE DELETE ON ") + table +
                     " BEGIN SELECT RAISE(ABORT, 'injected'); END;");
    const std::string token = token_of(preview(o.h, client_target(kClientA)));
    EXPECT_EQ(error_code(commit(o.h, client_target(kClientA), token)), "OPERATION_FAILED") << table;
    EXPECT_EQ(count(o.h, "SELECT count(*) FROM clients"), 2) << table;
    EXPECT_EQ(count(o.h, "SELECT count(*) FROM attachments"), 4) << table;
    // The outbox is filled inside the same transaction as the deletions, so a rollback empties it
    // again. All four files are still stored because none is removed until the transaction has
    // gone through.
    EXPECT_EQ(count(o.h, "SELECT count(*) FROM pending_file_deletions"), 0) << table;
    EXPECT_EQ(store(o.h).size(), 4u) << table;
    // The preview was spent by the attempt: the same token never commits again.
    run_sql(o.h, "DROP TRIGGER fail_here");
    EXPECT_EQ(error_code(commit(o.h, client_target(kClientA), token)), "DELETION_PREVIEW_EXPIRED") << table;
  }
}

// ---- outbox and retry -----------------------------------------------------

TEST(DeletionCleanup, SettlesEachRecordedFileOnItsOwnMerits) {
  Office o;
  fs::create_directory(o.h.data_dir() / "attachments" / "folder.pdf");
  put(o.h.data_dir() / "attachments" / "gone-later.pdf", "x");
  put(o.h.data_dir() / "outside.pdf", "keep");
  // Six entries, each with its own end. missing.pdf has no file left to remove, so its row simply
  // goes; gone-later.pdf is removed along with its row. The other four must stay listed, and one
  // entry's failure must not stop the ones after it.
  run_sql(o.h,
          "INSERT INTO pending_file_deletions VALUES ('missing.pdf'), ('b.pdf'), ('../outside.pdf'), "
          "('outside.pdf' || char(0) || 'x'), ('folder.pdf'), ('gone-later.pdf')");
  const Reply r = o.h.call("deletion_retry_cleanup");
  ASSERT_TRUE(r.ok) << r.value.dump();
  // Still named by a document, a slash, a NUL, a folder: four failures.
  EXPECT_EQ(r.value, result(4, 0, false, false));
  const auto left = texts(o.h, "SELECT relative_path FROM pending_file_deletions ORDER BY relative_path");
  EXPECT_EQ(left.size(), 4u);
  EXPECT_EQ(std::count(left.begin(), left.end(), "missing.pdf"), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), "gone-later.pdf"), 0);
  EXPECT_TRUE(fs::exists(o.h.data_dir() / "attachments" / "b.pdf"));
  EXPECT_TRUE(fs::is_directory(o.h.data_dir() / "attachments" / "folder.pdf"));
  // Two entries could lead to this file: one through "..", the other if its name were cut at the
  // NUL. Its text being unchanged shows that neither reached outside the store.
  EXPECT_EQ(testing::slurp(o.h.data_dir() / "outside.pdf"), "keep");
  EXPECT_FALSE(fs::exists(o.h.data_dir() / "attachments" / "gone-later.pdf"));
}

TEST(DeletionCleanup, AFileHeldElsewhereIsRetriedUntilItGoes) {
  Office o;
  FaultPlan faults(o.h.data_dir());
  // Operations on this one path fail until the path is cleared, as with a file another program
  // holds. The other two files of client A can still be removed, so exactly one failure is
  // expected.
  faults.fail_path(o.h.data_dir() / "attachments" / "a.pdf");
  const Reply r = commit(o.h, client_target(kClientA), token_of(preview(o.h, client_target(kClientA))));
  ASSERT_TRUE(r.ok) << r.value.dump();
  // The reply is a success although a file remains: the records are gone for good once the
  // transaction is through, and the file is only owed. It stays in the outbox, and a retry made
  // too early reports the same single failure.
  EXPECT_EQ(r.value, result(1, 0, false, false));
  EXPECT_EQ(texts(o.h, "SELECT relative_path FROM pending_file_deletions"), std::vector<std::string>{"a.pdf"});
  EXPECT_EQ(o.h.call("deletion_retry_cleanup").value, result(1, 0, false, false));
  faults.disarm();
  faults.fail_path({});
  EXPECT_EQ(o.h.call("deletion_retry_cleanup").value, result(0, 0, false, false));
  EXPECT_EQ(store(o.h), std::vector<std::string>{"b.pdf"});
  EXPECT_EQ(count(o.h, "SELECT count(*) FROM pending_file_deletions"), 0);
}

TEST(DeletionCleanup, AFailingRowDeletionLeavesTheRowForTheNextRun) {
  Office o;
  run_sql(o.h, "CREATE TRIGGER keep_rows BEFORE DELETE ON pending_file_deletions "
               "BEGIN SELECT RAISE(ABORT, 'injected'); END;");
  const Reply r = commit(o.h, client_target(kClientA), token_of(preview(o.h, client_target(kClientA))));
  ASSERT_TRUE(r.ok) << r.value.dump();
  // All three files were removed, yet each counts as failed because its outbox row could not be.
  // The next run finds the files already gone and only has to clear the rows.
  EXPECT_EQ(r.value["failedManagedFiles"], 3);
  EXPECT_EQ(store(o.h), std::vector<std::string>{"b.pdf"});
  run_sql(o.h, "DROP TRIGGER keep_rows");
  EXPECT_EQ(o.h.call("deletion_retry_cleanup").value, result(0, 0, false, false));
  EXPECT_EQ(count(o.h, "SELECT count(*) FROM pending_file_deletions"), 0);
}

TEST(DeletionCleanup, NeedsTheSessionUnlessADeleteAllWasInterrupted) {
  Office o;
  ASSERT_TRUE(o.h.call("app_lock").ok);
  EXPECT_EQ(error_code(o.h.call("deletion_retry_cleanup")), "APP_LOCKED");
  // Writing the journal by hand puts the vault in the state of a full deletion that was cut short.
  // With it present the retry works without a session and finishes the wipe, so the reply says the
  // reset is complete.
  ASSERT_TRUE(write_vault_delete_journal(o.h.data_dir()).ok());
  const Reply r = o.h.call("deletion_retry_cleanup");
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_EQ(r.value, result(0, 0, true, false));
  EXPECT_EQ(testing::vault_state(o.h), "EMPTY");
}

// ---- delete-all -----------------------------------------------------------

TEST(DeletionAll, EmptiesTheVaultAfterASafetyBackupCopiedOutside) {
  Office o;
  testing::TempDir usb;
  // The dialog's answer has to be queued before the commit, which asks for it while running. The
  // chosen name has no extension; the copy is expected to be written as before.qxvbackup.
  o.h.shell().queue_dialog(DialogAnswer{DialogAnswer::Kind::Chosen, {usb.path() / "before"}});
  const Reply r = commit(o.h, all_target(), token_of(preview(o.h, all_target())), true);
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_EQ(r.value, result(0, 0, true, true));
  EXPECT_EQ(names_in(usb.path()), std::vector<std::string>{"before.qxvbackup"});
  // Nothing of the vault may stay in the data folder, the session has to be closed, and the page
  // has to see an empty vault, ready for a new start. The copy outside is all that is left.
  EXPECT_EQ(testing::vault_entries(o.h.data_dir()), std::vector<std::string>{});
  EXPECT_FALSE(o.h.state().is_unlocked());
  EXPECT_EQ(testing::vault_state(o.h), "EMPTY");
  std::vector<std::string> proposed;
  for (const auto& entry : o.h.shell().take_log())
    if (entry["kind"] == "dialog") proposed.push_back(entry["proposedName"]);
  EXPECT_EQ(proposed, std::vector<std::string>{"before-deletion.qxvbackup"});
}

TEST(DeletionAll, ALockWhileTheSaveDialogIsOpenDeletesNothing) {
  Office o;
  testing::TempDir usb;
  const std::string token = token_of(preview(o.h, all_target()));
  // The hold is set before the commit starts, so the dialog can't be answered too soon. The commit
  // runs asynchronously because it waits on the dialog, and this thread has to lock the vault in
  // the meantime.
  o.h.shell().hold_next_dialog();
  o.h.shell().queue_dialog(DialogAnswer{DialogAnswer::Kind::Chosen, {usb.path() / "before"}});
  auto pending = o.h.call_async(
      "deletion_commit", {{"input", {{"target", all_target()}, {"token", token}, {"backupFirst", true}}}});
  o.h.shell().wait_for_open_dialog();
  ASSERT_TRUE(o.h.call("app_lock").ok);
  o.h.shell().release_dialog();
  // The answer only comes once the dialog is released. By then the session that began the commit
  // has ended, so it stops with the lock's code, and no backup file stays behind in the Backups
  // folder.
  EXPECT_EQ(error_code(pending->get_future().get()), "APP_LOCKED");
  ASSERT_TRUE(o.h.call("app_unlock", {{"password", testing::kPassword}}).ok);
  EXPECT_EQ(count(o.h, "SELECT count(*) FROM clients"), 2);
  EXPECT_EQ(backups_in(o.h.data_dir()), 0u);
}

TEST(DeletionAll, ASafetyBackupThatCannotBeMadeOutsideStopsTheDeletion) {
  struct Case {
    const char* name;
    // No value means that no answer is queued for the dialog, which counts as the user cancelling
    // it.
    std::function<std::optional<DialogAnswer>(Harness&)> answer;
    const char* code;
  };
  // A copy placed anywhere under the data folder would be wiped together with the vault it is
  // meant to preserve, so both the Backups folder and the data folder itself are refused as
  // places.
  const std::vector<Case> cases = {
      {"cancelled", [](Harness&) { return std::optional<DialogAnswer>(); }, "OPERATION_CANCELLED"},
      {"inside the data folder",
       [](Harness& h) {
         fs::create_directories(h.data_dir() / "Backups");
         return std::optional<DialogAnswer>(DialogAnswer{DialogAnswer::Kind::Chosen, {h.data_dir() / "Backups" / "x"}});
       },
       "VALIDATION_FAILED"},
      {"the data folder itself",
       [](Harness& h) {
         return std::optional<DialogAnswer>(DialogAnswer{DialogAnswer::Kind::Chosen, {h.data_dir() / "x"}});
       },
       "VALIDATION_FAILED"},
  };
  for (const auto& c : cases) {
    Office o;
    const std::string token = token_of(preview(o.h, all_target()));
    if (auto a = c.answer(o.h)) o.h.shell().queue_dialog(*a);
    EXPECT_EQ(error_code(commit(o.h, all_target(), token, true)), c.code) << c.name;
    EXPECT_EQ(count(o.h, "SELECT count(*) FROM clients"), 2) << c.name;
    // Without a journal nothing will carry the deletion on at a later start or retry. The backup
    // count of zero shows that the stopped attempt leaves no backup in the data folder either.
    EXPECT_FALSE(is_vault_delete_pending(o.h.data_dir())) << c.name;
    EXPECT_EQ(backups_in(o.h.data_dir()), 0u) << c.name;
  }
}

TEST(DeletionAll, AFileHeldOpenLeavesTheJournalAndTheRetryFinishes) {
  Office o;
  FaultPlan faults(o.h.data_dir());
  faults.fail_path(o.h.data_dir() / "attachments" / "a.pdf");
  const Reply r = commit(o.h, all_target(), token_of(preview(o.h, all_target())));
  ASSERT_TRUE(r.ok) << r.value.dump();
  // The command answers successfully but says that the reset isn't complete. The counts are
  // checked as at least one, because the held file may keep other entries, such as the folder
  // around it, from going.
  EXPECT_EQ(r.value["resetComplete"], false);
  EXPECT_GE(r.value["failedManagedFiles"].get<int>(), 1);
  EXPECT_GE(r.value["failedVaultEntries"].get<int>(), 1);
  EXPECT_TRUE(is_vault_delete_pending(o.h.data_dir()));
  // The journal is what makes the vault show as interrupted rather than empty or locked. It has to
  // outlast the failed removal, as the retry recognises the unfinished work by it.
  EXPECT_EQ(testing::vault_state(o.h), "INTERRUPTED");
  faults.fail_path({});
  EXPECT_EQ(o.h.call("deletion_retry_cleanup").value, result(0, 0, true, false));
  EXPECT_EQ(testing::vault_state(o.h), "EMPTY");
}

// ---- fault injection ------------------------------------------------------

// Every file-system operation of a commit and of the clean-up after it fails
// in turn, once (an I/O error) or for good (the process died there, and a new
// one starts). Whatever happened, the store stays consistent with the rows,
// and a later retry finishes the work.
TEST(DeletionFaults, EveryStepOfAClientDeletionCanFailAndIsFinishedLater) {
  for (auto mode : {FaultPlan::Mode::Once, FaultPlan::Mode::Crash}) {
    // The loop has no fixed end: n rises until a run has fewer than n operations and the fault
    // doesn't fire. With twelve operations, rounds 1 to 12 would each fail at a different one and
    // round 13 would be the undisturbed run that ends the loop.
    for (std::size_t n = 1;; ++n) {
      Office o;
      const std::string token = token_of(preview(o.h, client_target(kClientA)));
      // Set up after the preview, so that just the operations of the commit and its clean-up are
      // counted.
      FaultPlan faults(o.h.data_dir());
      faults.arm(n, mode);
      const Reply r = commit(o.h, client_target(kClientA), token);
      const bool fired = faults.fired();
      // Disarmed before the restart and the checks, which need a working file system. Whether the
      // fault fired is read first, because it decides both the restart and the end of the loop.
      faults.disarm();
      if (mode == FaultPlan::Mode::Crash && fired) {
        o.h.restart();
        ASSERT_TRUE(o.h.call("app_unlock", {{"password", testing::kPassword}}).ok);
      }
      expect_store_consistent(o.h);
      // When the reply is an error, the number of clients is left open: a crash after the
      // transaction can answer with an error although the rows are gone. The store's consistency
      // is checked either way.
      if (r.ok) {
        // Deleted: the rows are gone whatever the files did.
        EXPECT_EQ(count(o.h, "SELECT count(*) FROM clients"), 1) << n;
      }
      // Run even when the commit was refused or left nothing over; the retry then finds an empty
      // outbox and has to answer with zero failures all the same.
      const Reply retry = o.h.call("deletion_retry_cleanup");
      ASSERT_TRUE(retry.ok) << n << retry.value.dump();
      EXPECT_EQ(retry.value["failedManagedFiles"], 0) << n;
      expect_store_consistent(o.h);
      EXPECT_EQ(count(o.h, "SELECT count(*) FROM pending_file_deletions"), 0) << n;
      // Tested last, so the undisturbed round goes through the same checks as the failing ones
      // before the loop ends.
      if (!fired) break;
    }
  }
}

TEST(DeletionFaults, EveryStepOfADeleteAllCanFailAndItAlwaysFinishesOrSaysHow) {
  for (auto mode : {FaultPlan::Mode::Once, FaultPlan::Mode::Crash}) {
    for (std::size_t n = 1;; ++n) {
      Office o;
      const std::string token = token_of(preview(o.h, all_target()));
      FaultPlan faults(o.h.data_dir());
      faults.arm(n, mode);
      const Reply r = commit(o.h, all_target(), token);
      const bool fired = faults.fired();
      faults.disarm();
      // No unlock follows the restart here. If the journal had been written, the vault may be half
      // removed, and the retry has to manage without a session.
      if (mode == FaultPlan::Mode::Crash && fired) o.h.restart();
      // Three ends are possible: finished, begun and left with a journal, or refused before the
      // journal. They are tested in this order because the first two settle what may still be on
      // disk, and only the third allows the data to be expected whole.
      if (r.ok && r.value["resetComplete"] == true) {
        EXPECT_EQ(testing::vault_entries(o.h.data_dir()), std::vector<std::string>{}) << n;
      } else if (is_vault_delete_pending(o.h.data_dir())) {
        // Reported as unfinished (or the process died): the journal is there,
        // and the retry completes it without a session.
        const Reply retry = o.h.call("deletion_retry_cleanup");
        ASSERT_TRUE(retry.ok) << n << retry.value.dump();
        EXPECT_EQ(retry.value["resetComplete"], true) << n;
        EXPECT_EQ(testing::vault_state(o.h), "EMPTY") << n;
      } else {
        // Refused before the journal: nothing was deleted.
        EXPECT_FALSE(r.ok) << n;
        // A refusal can leave the session open or closed, and a restart closes it, so the unlock
        // is made only where it is needed. That it succeeds also shows that the vault's key files
        // are still usable.
        if (!o.h.state().is_unlocked()) {
          ASSERT_TRUE(o.h.call("app_unlock", {{"password", testing::kPassword}}).ok);
        }
        EXPECT_EQ(count(o.h, "SELECT count(*) FROM clients"), 2) << n;
        expect_store_consistent(o.h);
      }
      if (!fired) break;
    }
  }
}

}  // namespace
}  // namespace tavrilo
