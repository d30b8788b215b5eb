/*
 * Runs commands through a real application on a temporary vault, and times them against plain
 * SQLite calls on the same database file. The bare side gets its connection from bare_open, or
 * from kept_bare for one that lasts the run, and each query then goes through prepare_bound, a
 * stepping loop and release_bound. Whether a statement is reused or finalized depends on that
 * connection being in the kept map, so the two helpers must agree on it. compare_list first proves
 * that both sides list the same records, then compare times them in turn. A failure on either side
 * ends the process through die.
 */
#include "dispatch_harness.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "bare_json.h"
#include "db/database.h"
#include "dispatch/call_json.h"

namespace tavrilo::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void die(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

BenchBackEnd::BenchBackEnd() {
  // mkdtemp writes the final name into this string's own buffer, so the path is taken from it only
  // after the call.
  std::string tmpl = (fs::temp_directory_path() / "qx-bench-records-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) die("mkdtemp failed");
  dir_ = tmpl;
  // The application works with shell_, which is declared before app_ and therefore outlives it.
  app_ = std::make_unique<Application>(dir_, shell_);
  if (!app_->setup().ok()) die("set-up failed");
  call_ok("app_initialize",
          {{"input", {{"password", "benchmark password"}, {"fullName", "Bench"}, {"language", "ar"}}}});
}

BenchBackEnd::~BenchBackEnd() {
  // The application is shut down and destroyed before its folder is removed, so the files are not
  // deleted under a running back end.
  app_->shut_down();
  app_.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

Reply BenchBackEnd::call(const std::string& cmd, ojson args) {
  Call c;
  c.cmd = cmd;
  c.args = std::move(args);
  return app_->dispatcher().call_and_wait(std::move(c));
}

ojson BenchBackEnd::call_ok(const std::string& cmd, ojson args) {
  Reply r = call(cmd, std::move(args));
  if (!r.ok) die(cmd + " failed: " + r.value.dump());
  return reply_value(r);
}

std::size_t BenchBackEnd::answer(const std::string& cmd, ojson args) {
  Reply r = call(cmd, std::move(args));
  if (!r.ok) die(cmd + " failed: " + r.value.dump());
  return take_wire(r).json.size();
}

// Uses the password the constructor set; call_ok ends the run if either step is refused.
void BenchBackEnd::reopen() {
  call_ok("app_lock");
  call_ok("app_unlock", {{"password", "benchmark password"}});
}

fs::path BenchBackEnd::database() const { return dir_ / "TavriloVandi" / "tavrilo.sqlite"; }

// The key can be had only while the vault is unlocked, so a call between a lock and an unlock ends
// the run.
DataKey BenchBackEnd::key() {
  auto key = app_->state().require_unlocked();
  if (!key.ok()) die("no session");
  return key.value();
}

db::Connection bare_open(const fs::path& path, const DataKey& key) {
  static const char* hex = "0123456789abcdef";
  // Writes the key as x'...' with two digits a byte, high half first, so 0xAF becomes af.
  // SQLCipher takes this form as the raw key and derives nothing from a password.
  std::string text = "x'";
  for (std::uint8_t b : key.bytes()) {
    text.push_back(hex[b >> 4]);
    text.push_back(hex[b & 15]);
  }
  text += "'";
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    die("bare open failed");
  db::Connection conn(raw);
  // The key has to be set before the first read. Setting it does not test it: a wrong key shows at
  // the count on sqlite_master below, the first statement to read the file.
  sqlite3_key_v2(raw, "main", text.data(), static_cast<int>(text.size()));
  wipe(text);
  // The page cache the back end's connections are given (db/database.cpp).
  if (sqlite3_exec(raw, "PRAGMA foreign_keys = ON; PRAGMA cache_size = -65536; SELECT count(*) FROM sqlite_master",
                   nullptr, nullptr, nullptr) != SQLITE_OK)
    die("bare read failed");
  if (!db::register_sql_functions(conn).ok()) die("bare functions failed");
  return conn;
}

// Moves the remaining arguments down over each match and keeps argv[0]: from "prog --stress 5",
// argc becomes 2 and argv[1] is "5". Repeated flags are all removed.
bool take_flag(int& argc, char** argv, std::string_view flag) {
  bool found = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (flag == argv[i]) {
      found = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return found;
}

// The texts are not copied, so `params` must stay alive and unchanged until the statement has been
// bound.
std::vector<const char*> bound_texts(const SqlParameters& params) {
  std::vector<const char*> texts;
  for (const std::string& v : params.values()) texts.push_back(v.c_str());
  return texts;
}

namespace {

// The bare connections kept for the run, whose statements are kept too.
std::map<fs::path, db::Connection>& bare_kept_connections() {
  static std::map<fs::path, db::Connection> kept;
  return kept;
}

// Searches by handle because the functions that run statements receive only the sqlite3 pointer,
// not the path.
bool is_kept_bare(sqlite3* db) {
  for (const auto& [path, conn] : bare_kept_connections())
    if (conn.handle() == db) return true;
  return false;
}

}  // namespace

// The key matters only for the first call on a path; later calls return the connection already
// open.
sqlite3* kept_bare(const fs::path& path, const DataKey& key) {
  auto& kept = bare_kept_connections();
  auto found = kept.find(path);
  if (found == kept.end()) found = kept.emplace(path, bare_open(path, key)).first;
  return found->second.handle();
}

namespace {

// A statement with the texts bound to ?1, ?2, ... (a null pointer for NULL):
// on a kept connection, its statement kept for the run, as the session keeps
// its own; on any other (one just opened, as at an unlock), compiled anew.
// Done with it, release_bound gives it back.
sqlite3_stmt* prepare_bound(sqlite3* db, const char* sql, const std::vector<const char*>& params) {
  sqlite3_stmt* st = nullptr;
  if (is_kept_bare(db)) {
    st = kept_statement(db, sql);
    if (st == nullptr) die(std::string("bare prepare: ") + sqlite3_errmsg(db));
  } else if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    die(std::string("bare prepare: ") + sqlite3_errmsg(db));
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i] == nullptr) {
      sqlite3_bind_null(st, static_cast<int>(i + 1));
    } else {
      // SQLite counts parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it copy the text, so
      // the caller's strings need not outlive this call.
      sqlite3_bind_text(st, static_cast<int>(i + 1), params[i], -1, SQLITE_TRANSIENT);
    }
  }
  return st;
}

void release_bound(sqlite3* db, sqlite3_stmt* st) {
  if (is_kept_bare(db)) {
    // A reset ends the statement's read and leaves it ready for the next call with the same SQL,
    // while a finalized one is gone.
    sqlite3_reset(st);
  } else {
    sqlite3_finalize(st);
  }
}

}  // namespace

BareRows bare_run(sqlite3* db, const char* sql, const std::vector<const char*>& params) {
  sqlite3_stmt* st = prepare_bound(db, sql, params);
  BareRows rows;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto& values = rows.emplace_back();
    for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
      const unsigned char* t = sqlite3_column_text(st, c);
      // A NULL is stored as an empty string, so the two cannot be told apart in the rows returned.
      values.emplace_back(t != nullptr ? reinterpret_cast<const char*>(t) : "");
    }
  }
  if (rc != SQLITE_DONE) die(std::string("bare step: ") + sqlite3_errmsg(db));
  release_bound(db, st);
  return rows;
}

void bare_json(sqlite3* db, const char* sql, const std::vector<const char*>& params, std::string& out) {
  sqlite3_stmt* st = prepare_bound(db, sql, params);
  if (append_rows_json(st, out) < 0) die(std::string("bare step: ") + sqlite3_errmsg(db));
  release_bound(db, st);
}

// Compares each row only with the record before it: ids A, A, B write two objects, but A, B, A
// would write three, so the query must keep a record's rows together.
void bare_json_first_of_each(sqlite3* db, const char* sql, std::string& out) {
  sqlite3_stmt* st = prepare_bound(db, sql, {});
  const std::vector<std::string> keys = column_keys(st);
  std::string previous;
  bool any = false;
  out.push_back('[');
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // The text is fetched before its length, so the length is that of the UTF-8 form. The view
    // points into SQLite's memory and ends with the next step, which is why `previous` keeps a
    // copy.
    const std::string_view record(id != nullptr ? id : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    // `any` is tested first so that a first record with an empty id is not taken for a repeat of
    // the still empty `previous`.
    if (any && record == previous) continue;
    if (any) out.push_back(',');
    any = true;
    previous.assign(record);
    append_row_json(st, keys, out);
  }
  out.push_back(']');
  if (rc != SQLITE_DONE) die(std::string("bare step: ") + sqlite3_errmsg(db));
  release_bound(db, st);
}

std::string bare_answer(sqlite3* db, const char* sql, const std::vector<const char*>& params) {
  std::string out;
  bare_json(db, sql, params, out);
  return out;
}

void bare_json_in_natural_order(sqlite3* db, const char* sql, const std::vector<const char*>& params,
                                NaturalListColumns columns, std::string& out, std::vector<std::string>* ids,
                                const BareRowMembers& members) {
  sqlite3_stmt* st = prepare_bound(db, sql, params);
  if (append_rows_json_in_natural_order(st, columns, out, ids, members) < 0) die(std::string("bare step: ") + sqlite3_errmsg(db));
  release_bound(db, st);
}

void bare_exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) die(std::string(sql) + ": " + sqlite3_errmsg(db));
}

// `runs` must be at least 1, since the middle element is read without a check. An even count gives
// the upper of the two middle times.
double median_ms(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void compare(const char* name, int runs, const std::function<void()>& ours, const std::function<void()>& bare,
             std::chrono::microseconds pause) {
  std::vector<double> a;
  std::vector<double> b;
  ours();  // warm the page cache of the file for both sides
  bare();
  for (int i = 0; i < runs; ++i) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    // With one run, median_ms is a single timing; the medians are taken over all rounds below.
    a.push_back(median_ms(1, ours));
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    b.push_back(median_ms(1, bare));
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  const double ma = a[a.size() / 2];
  const double mb = b[b.size() / 2];
  // Three decimals below a millisecond, where the smallest reads are.
  const int places = ma < 1 || mb < 1 ? 3 : 2;
  std::printf("  %-44s %9.*f ms %9.*f ms %7.2fx\n", name, places, ma, places, mb, ma / mb);
}

void compare_list(const char* name, int runs, BenchBackEnd& back, const std::string& cmd, const ojson& args,
                  const std::function<void(std::vector<std::string>*)>& bare) {
  const ojson list = back.call_ok(cmd, args);
  if (!list.is_array()) die(std::string(name) + ": the answer is not a list");
  std::vector<std::string> ids;
  bare(&ids);
  // The counts are compared first, so the loop below can index both lists by the same number.
  if (ids.size() != list.size())
    die(std::string(name) + ": the bare side lists " + std::to_string(ids.size()) + " records, the command " +
        std::to_string(list.size()));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string ours = list[i].at("id").get<std::string>();
    if (ids[i] != ours)
      die(std::string(name) + ": the bare order differs from the command's at record " + std::to_string(i) +
          ": bare " + ids[i] + ", command " + ours);
  }
  // The timed calls differ from the checked ones: the command's answer is taken as wire text, and
  // the bare side gets no `ids`, so collecting them costs it nothing.
  compare(name, runs, [&] { back.answer(cmd, args); }, [&] { bare(nullptr); });
}

}  // namespace tavrilo::bench
