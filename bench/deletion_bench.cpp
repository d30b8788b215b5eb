// qx-bench-deletion: the preview and the commit of a permanent deletion on an
// office of realistic size (2,000 clients, 5,000 cases, 10,000 documents with
// their files), for one archived client with 200 cases and for everything, each
// beside the bare work it needs, measured side by side in one run.
//
//   build/bin/qx-bench-deletion [runs]   (default 5)
//
// Every run starts from a fresh copy of the same data folder (a commit destroys
// what it measures). "Ours" is the command through the dispatcher as the page
// calls it. "Bare" is one connection opened and keyed, every column of every row
// of the 13 business tables read (the fingerprint's input), the swept rows
// counted, the stored files stat'ed; for the commit also the rows deleted in
// one transaction and each file unlinked (a delete-all: every file of the data
// folder's vault entries removed).
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/application.h"
#include "bench/office.h"
#include "base/secret.h"
#include "db/database.h"
#include "services/deletion_service.h"
#include "services/search_service.h"
#include "services/vault/crypto.h"
#include "services/vault/security_file.h"
#include "shell/scripted_shell.h"

using namespace tavrilo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* kPassword = "benchmark password";
// The first kTargetCases cases, numbers 0 to 199, belong to client 0, the one a client deletion
// removes. fill and main both rely on that numbering, so a change here moves the target's share
// and the printed heading together.
constexpr int kClients = 2000, kCases = 5000, kDocuments = 10000, kTargetCases = 200;

// Ends the process through std::exit with status 1, so main's locals are not destroyed and the
// removal of the temporary folder at the end of main is not reached.
[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "qx-bench-deletion: %s\n", what.c_str());
  std::exit(1);
}

// Takes any result type that has ok() and error().display(). The steps that build the office go
// through it, so a half-filled office ends the run instead of being measured.
template <class R>
void check(const R& r, const char* what) {
  if (!r.ok()) die(std::string(what) + ": " + r.error().display());
}

// Returns the whole reply, since main reads the token and the count of failed files out of its
// value. A refused command ends the run, so a timed call that did no work gives no figure.
Reply call(Application& app, const std::string& cmd, ojson args = ojson::object()) {
  Reply r = bench::call(app, cmd, std::move(args));
  if (!r.ok) die(cmd + ": " + r.value.dump());
  return r;
}

// Takes its vector by value because it sorts it. An even count gives the upper of the two middle
// values, so 4 runs report the third smallest; no values give 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Builds an id from the row's number and a letter for its table, so equal numbers in two tables
// still differ: id_of('b', 7) is 00000007-0000-4000-8000-b00000000007. That is 36 characters and a
// terminator, within the 40 of the buffer. Letters such as 'h' or 't' are not hexadecimal digits,
// so these ids work as text only. The same arguments give the same id, which is how main names
// client 0 again.
std::string id_of(char kind, int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%08d-0000-4000-8000-%c%011d", n, kind, n);
  return text;
}

// The office: client 0 is archived with 200 archived cases of its own; every
// other case belongs to one active client. Each case has a hearing, a task, a
// payment and two documents; the rest of the documents belong to clients.
void fill(const fs::path& data_dir, const DataKey& key) {
  auto conn = db::open_vault_database(data_dir / "tavrilo.sqlite", key);
  check(conn, "open");
  // One transaction holds every insert of the office; without it SQLite would commit each row by
  // itself.
  auto tx = conn->begin_transaction();
  const std::string now = db::format_timestamp_now();
  fs::create_directories(data_dir / "attachments");
  // Only client 0 gets an archived_at; the others are bound NULL and stay active.
  for (int i = 0; i < kClients; ++i)
    check(conn->execute("INSERT INTO clients (id, internal_number, full_name, archived_at, notes, created_at, "
                        "updated_at) VALUES (?1, ?2, ?3, ?4, 'ملاحظات الموكل', ?5, ?5)",
                        id_of('a', i), "C-" + std::to_string(i), "محمد أحمد " + std::to_string(i),
                        i == 0 ? std::optional<std::string>(now) : std::nullopt, now),
          "client");
  int documents = 0;
  // Adds one attachment row and its file. The column name is joined into the SQL because a name
  // cannot be bound as a parameter; the callers pass only the literals case_id and client_id.
  auto document = [&](const std::string& column, const std::string& owner) {
    // The file name and the row's id come from the same counter with different letters, so row 3
    // is d...3 and its file f...3.pdf.
    const std::string name = id_of('f', documents) + ".pdf";
    check(conn->execute("INSERT INTO attachments (id, " + column +
                            ", original_filename, stored_filename, relative_path, file_size_bytes, sha256, "
                            "created_at, updated_at) VALUES (?1, ?2, 'scan.pdf', ?3, ?3, 4096, ?4, ?5, ?5)",
                        id_of('d', documents), owner, name, std::string(64, 'a'), now),
          "document");
    FILE* f = std::fopen((data_dir / "attachments" / name).c_str(), "wb");
    if (f == nullptr) die("document file");
    // Writes 4096 bytes, the size the row states in file_size_bytes.
    std::fputs(std::string(4096, 'x').c_str(), f);
    std::fclose(f);
    ++documents;
  };
  for (int i = 0; i < kCases; ++i) {
    const std::string c = id_of('b', i);
    // Cases from 200 on go round clients 1 to 1999 and never reach client 0: case 200 goes to
    // client 201, case 1998 to client 1999 and case 1999 back to client 1. A plain i % kClients
    // would give client 0 more cases than kTargetCases.
    const int owner = i < kTargetCases ? 0 : 1 + i % (kClients - 1);
    check(conn->execute("INSERT INTO cases (id, internal_number, court_name, subject, archived_at, created_at, "
                        "updated_at) VALUES (?1, ?2, 'محكمة القاهرة', 'نزاع إيجار', ?3, ?4, ?4)",
                        c, "K-" + std::to_string(i), i < kTargetCases ? std::optional<std::string>(now) : std::nullopt,
                        now),
          "case");
    // bare_plan finds the target's cases through this link, not through the case row, so a case
    // without it would be missed.
    check(conn->execute("INSERT INTO case_clients (case_id, client_id, created_at, updated_at) VALUES (?1, ?2, ?3, ?3)",
                        c, id_of('a', owner), now),
          "case client");
    check(conn->execute("INSERT INTO hearings (id, case_id, hearing_date, created_at, updated_at) VALUES "
                        "(?1, ?2, '2026-02-01', ?3, ?3)",
                        id_of('h', i), c, now),
          "hearing");
    check(conn->execute("INSERT INTO tasks (id, case_id, title, due_date, created_at, updated_at) VALUES "
                        "(?1, ?2, 'مذكرة', '2026-02-01', ?3, ?3)",
                        id_of('t', i), c, now),
          "task");
    check(conn->execute("INSERT INTO payments (id, case_id, payer_client_id, amount_minor, payment_date, created_at, "
                        "updated_at) VALUES (?1, ?2, ?3, 1000, '2026-01-02', ?4, ?4)",
                        id_of('p', i), c, id_of('a', owner), now),
          "payment");
    // Case i owns documents 2i and 2i + 1, which gives the deleted client 400 stored files.
    document("case_id", c);
    document("case_id", c);
  }
  for (int i = 0; documents < kDocuments; ++i) document("client_id", id_of('a', 1 + i % (kClients - 1)));
  check(tx->commit(), "commit");
  // The inserts above write nothing to search_index themselves, so it is filled here from the
  // committed rows. bare_commit deletes from it as well.
  check(rebuild_search_index_in_transaction(*conn), "search index");
}

// The bare work of a plan: every column of the 13 tables read, the swept rows
// counted by the same conditions, the stored files stat'ed.
std::vector<std::string> bare_plan(db::Connection& conn, const fs::path& data_dir, const DeletionTarget& target) {
  const bool all = target.kind == DeletionKind::All;
  (void)conn.execute_batch(
      "CREATE TEMP TABLE delete_clients (id TEXT PRIMARY KEY); CREATE TEMP TABLE delete_cases (id TEXT PRIMARY KEY); "
      "CREATE TEMP TABLE delete_poas (id TEXT PRIMARY KEY);");
  // Names the client and each case linked to it, here 1 and 200 rows. Temporary tables belong to
  // their connection, and bare_commit reads these two again for the search index, so both
  // functions must work on the same one. For a delete-all they stay empty, because each condition
  // becomes 1, which is true of every row.
  if (!all) {
    (void)conn.execute("INSERT INTO delete_clients VALUES (?1)", target.id);
    (void)conn.execute("INSERT INTO delete_cases SELECT case_id FROM case_clients WHERE client_id=?1", target.id);
  }
  // Adds up the size of every value read, so the check at the end can tell that the tables held
  // something.
  std::size_t bytes = 0;
  for (const ScopeTable& t : kDeletionScope) {
    auto count = conn.prepare("SELECT count(*) FROM " + std::string(t.table) + " WHERE " +
                              std::string(all ? std::string_view("1") : t.condition));
    (void)count->step();
    // Reads the whole table even for a single client, so this part of the cost follows the size of
    // the office and not that of the target.
    auto st = conn.prepare("SELECT * FROM " + std::string(t.table) + " ORDER BY rowid");
    const int columns = st->column_count();
    while (st->step().value())
      for (int c = 0; c < columns; ++c) bytes += static_cast<std::size_t>(sqlite3_column_bytes(st->handle(), c));
  }
  std::vector<std::string> paths;
  // The first entry's condition is applied to attachments here, so that entry of kDeletionScope
  // has to be the one for attachments. DISTINCT keeps a path shared by two rows from being handled
  // twice.
  auto st = conn.prepare("SELECT DISTINCT relative_path FROM attachments WHERE " +
                         std::string(all ? std::string_view("1") : kDeletionScope[0].condition));
  while (st->step().value()) paths.push_back(st->column_text(0));
  // lstat looks at the entry itself and does not follow a symbolic link. Its result is dropped,
  // since only the time it takes matters here.
  struct stat info {};
  for (const auto& p : paths) (void)::lstat((data_dir / "attachments" / p).c_str(), &info);
  if (bytes == 0) die("nothing read");
  return paths;
}

void bare_commit(db::Connection& conn, const fs::path& data_dir, const DeletionTarget& target) {
  // The plan runs again inside the commit and is part of its time. It must come before the
  // deletes: the paths are read from the attachment rows, which are gone afterwards.
  const std::vector<std::string> paths = bare_plan(conn, data_dir, target);
  const bool all = target.kind == DeletionKind::All;
  auto tx = conn.begin_transaction();
  for (const ScopeTable& t : kDeletionScope)
    (void)conn.execute_batch("DELETE FROM " + std::string(t.table) + " WHERE " +
                             std::string(all ? std::string_view("1") : t.condition));
  (void)conn.execute_batch(all ? "DELETE FROM search_index"
                               : "DELETE FROM search_index WHERE entity_id IN (SELECT id FROM delete_clients) OR "
                                 "entity_id IN (SELECT id FROM delete_cases)");
  (void)tx->commit();
  if (all) {
    // The connection is closed before its database file is removed with the other entries.
    // remove_all takes files and folders alike and does not treat an absent entry as an error.
    conn.close();
    std::error_code ec;
    for (const char* entry : {"attachments", "Backups", "tavrilo.sqlite", "security.json"})
      fs::remove_all(data_dir / entry, ec);
    return;
  }
  for (const auto& p : paths) (void)::unlink((data_dir / "attachments" / p).c_str());
}

void copy_folder(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // The target is removed first because fs::copy without an overwrite option fails on a file that
  // already exists, and because leftovers of the previous run would change what is measured.
  fs::remove_all(to, ec);
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) die("copy: " + ec.message());
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, and max raises that or a negative count to 1, so
  // each median has at least one value.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // Line buffering shows each result as soon as its line is complete, even when the output goes to
  // a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/qaderly-bench-deletion-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) die("mkdtemp");
  const fs::path root = tmpl;
  const fs::path original = root / "original";
  ScriptedShell shell;
  // The key outlives the application that made the vault. Every copy of the folder carries the
  // same vault, so this one key opens them all for the bare side.
  std::optional<DataKey> held;
  {
    // The block ends the application, and fill its own connection, before the folder is first
    // copied, so neither still has the database open by then.
    Application app(original, shell);
    (void)app.setup();
    call(app, "app_initialize", {{"input", {{"password", kPassword}, {"fullName", "Bench"}, {"language", "ar"}}}});
    auto header = read_security_file(original / "TavriloVandi" / "security.json");
    check(header, "security file");
    auto unlocked = unlock_with_password(*header, kPassword);
    check(unlocked, "key");
    held = *unlocked;
    fill(original / "TavriloVandi", *held);
  }
  const DataKey& key = *held;
  std::printf("%d clients, %d cases, %d documents; the client deleted has %d cases; medians of %d runs\n", kClients,
              kCases, kDocuments, kTargetCases, runs);
  std::printf("%-22s %10s %10s %7s\n", "operation", "ours ms", "bare ms", "ratio");

  const fs::path work = root / "work";
  // Each target is written twice, as the structure the bare side takes and as the JSON the command
  // takes. The two must name the same deletion, or the ratio compares different work.
  const struct {
    const char* name;
    DeletionTarget target;
    ojson json;
  } targets[] = {
      {"client", {DeletionKind::Client, id_of('a', 0)}, {{"kind", "client"}, {"id", id_of('a', 0)}}},
      {"everything", {DeletionKind::All, {}}, {{"kind", "all"}}},
  };
  for (const auto& t : targets) {
    std::vector<double> preview_ours, preview_bare, commit_ours, commit_bare;
    // Both sides are timed in every round, so a slow spell of the machine tends to touch both and
    // not just one.
    for (int i = 0; i < runs; ++i) {
      // Ours: preview, then commit, on a fresh copy.
      copy_folder(original, work);
      {
        Application app(work, shell);
        (void)app.setup();
        // Setting up and unlocking happen before the clock starts; only the two deletion commands
        // are timed.
        call(app, "app_unlock", {{"password", kPassword}});
        auto t0 = Clock::now();
        const Reply preview = call(app, "deletion_preview", {{"target", t.json}});
        preview_ours.push_back(ms_since(t0));
        auto t1 = Clock::now();
        // The commit passes on the token its preview returned, so the preview has to run first on
        // the same copy. No backup is asked for, since the bare side makes none.
        const Reply done = call(app, "deletion_commit",
                                {{"input", {{"target", t.json}, {"token", preview.value["token"]}, {"backupFirst", false}}}});
        commit_ours.push_back(ms_since(t1));
        // A file that could not be removed would mean less work than the bare side does, so the
        // run ends.
        if (done.value["failedManagedFiles"] != 0) die("files left behind");
      }
      // Bare: the same on another fresh copy.
      copy_folder(original, work);
      {
        const fs::path data_dir = work / "TavriloVandi";
        // The inner block opens and closes the connection while the clock runs, so both are part
        // of the bare time. The plan deletes nothing from the office, so the bare commit below can
        // use the same copy.
        auto t0 = Clock::now();
        {
          auto conn = db::open_vault_database(data_dir / "tavrilo.sqlite", key);
          check(conn, "bare open");
          (void)bare_plan(*conn, data_dir, t.target);
        }
        preview_bare.push_back(ms_since(t0));
        auto t1 = Clock::now();
        {
          auto conn = db::open_vault_database(data_dir / "tavrilo.sqlite", key);
          check(conn, "bare open");
          bare_commit(*conn, data_dir, t.target);
        }
        commit_bare.push_back(ms_since(t1));
      }
    }
    for (const auto& [what, ours, bare] : {std::tuple{"preview", preview_ours, preview_bare},
                                           std::tuple{"commit", commit_ours, commit_bare}}) {
      // The ratio is ours over bare: 30 ms beside 20 ms prints 1.50, and a value below 1 means the
      // command was faster.
      const double o = median(ours), b = median(bare);
      std::printf("%-22s %10.1f %10.1f %7.2f\n", (std::string(what) + " " + t.name).c_str(), o, b, o / b);
    }
  }
  std::error_code ec;
  // The error code version does not throw, so a failed clean-up leaves the printed results and the
  // exit status as they are.
  fs::remove_all(root, ec);
  return 0;
}
