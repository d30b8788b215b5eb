// qx-bench-hearings: the hearing, task and dashboard commands on an office of
// realistic size and on one ten times larger, each beside the bare statements
// the command needs, measured side by side in one run.
//
//   build/bin/qx-bench-hearings [runs [1|10]]   (default 9 runs, both sizes; the larger takes minutes)
//   build/bin/qx-bench-hearings --gen HOME 1|10  (a data folder for the agenda's real-window benchmark)
//   build/bin/qx-bench-hearings --gen-office HOME (the records office with them, for bench/answers.sh)
//
// "Ours" is the command called by name with JSON arguments through the
// dispatcher, exactly as the page calls it (gate, session, the check of the
// vault's file and its kept connection, the statements, the JSON text). "Bare"
// is a plain SQLCipher connection opened and keyed once and kept, as the
// session keeps its own, and the same statements (the repositories' builders')
// prepared, stepped and every row written as the page's JSON text by a minimal
// writer, without any of our layers: before a read is timed, its bare text must
// be the command's answer byte for byte. Each side's answer goes into a buffer
// kept from its last call, as the window's and the runner's reply paths give
// the answer sent back for the next one. QX_BENCH_ONLY=PREFIX times only the
// commands whose line starts with PREFIX. The catch-all form "(?1 IS NULL OR case_id = ?1) AND ..." that no
// index can serve is timed as well, bare, to show what the fixed fragments save.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/application.h"
#include "bare_json.h"
#include "db/database.h"
#include "dispatch/call_json.h"
#include "services/vault/crypto.h"
#include "services/vault/security_file.h"
#include "shell/scripted_shell.h"
#include "base/secret.h"
#include "records_generator.h"
#include "repositories/hearing_repository.h"
#include "repositories/task_repository.h"
#include "services/search_service.h"

using namespace tavrilo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* kPassword = "benchmark password";
const char* kToday = "2026-03-10";
const int kTodayNumber = 2260;  // kToday, in days from 2020-01-01

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "qx-bench-hearings: %s\n", what.c_str());
  std::exit(1);
}

template <class R>
void check(const R& r, const char* what) {
  if (!r.ok()) die(std::string(what) + ": " + r.error().display());
}

Reply call(Application& app, const std::string& cmd, ojson args) {
  Call c;
  c.cmd = cmd;
  c.args = std::move(args);
  Reply r = app.dispatcher().call_and_wait(std::move(c));
  if (!r.ok) die(cmd + ": " + r.value.dump());
  return r;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

std::string date_of(int day_number) {
  // Days counted from 2020-01-01 on the civil calendar.
  using namespace std::chrono;
  const year_month_day ymd{sys_days{year{2020} / January / 1} + days{day_number}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return text;
}

struct Office {
  std::vector<std::string> cases;
  std::vector<std::string> clients;
  std::string busy_case;  // a case with the usual number of hearings
  std::string some_hearing;
  std::string task_client;
};

// Cases with one client each; hearings spread over 2020 to 2026 (decided in the
// past, scheduled from today on, a few cancelled); tasks linked mostly to cases,
// some to clients, a few to nothing, completed mostly in the past.
// `today` counts days from 2020-01-01, the hearings reach about six years back
// and nine months ahead of it, the tasks fifteen months back and eight ahead.
// With `records`, the hearings and tasks go to the generated office's own cases
// and clients instead (bench/answers.sh), and no case or client is added.
Office fill(const fs::path& database, const DataKey& key, int cases, int hearings, int tasks, int today,
            bool with_records = false) {
  Office office;
  auto conn = db::open_vault_database(database, key);
  check(conn, "open");
  if (with_records) {
    const bench::GeneratedRecords records = bench::generate_records(*conn, bench::RecordsScale::office());
    check(rebuild_search_index_in_transaction(*conn), "search index");
    office.cases = records.case_ids;
    office.clients = records.client_ids;
    cases = 0;
  }
  auto tx = conn->begin_transaction();
  check(tx, "begin");
  const std::string now = db::format_timestamp_now();
  std::mt19937 rng(20260310);
  auto client = conn->prepare(
      "INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)");
  auto kase = conn->prepare(
      "INSERT INTO cases (id, internal_number, court_name, created_at, updated_at) VALUES (?1, ?2, "
      "'محكمة القاهرة الابتدائية', ?3, ?3)");
  auto link = conn->prepare(
      "INSERT INTO case_clients (case_id, client_id, created_at, updated_at) VALUES (?1, ?2, ?3, ?3)");
  auto hearing = conn->prepare(
      "INSERT INTO hearings (id, case_id, hearing_date, hearing_time, hearing_type, location, required_documents, "
      "decision_text, status, completed_at, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'مرافعة', "
      "'محكمة القاهرة الابتدائية - الدائرة ٣', 'مذكرة دفاع', ?5, ?6, ?7, ?8, ?8)");
  auto task = conn->prepare(
      "INSERT INTO tasks (id, client_id, case_id, title, details, due_date, completed, completed_at, created_at, "
      "updated_at) VALUES (?1, ?2, ?3, ?4, 'تفاصيل المهمة', ?5, ?6, ?7, ?8, ?8)");
  check(client, "prepare client");
  check(kase, "prepare case");
  check(link, "prepare link");
  check(hearing, "prepare hearing");
  check(task, "prepare task");
  for (int i = 0; i < cases; ++i) {
    office.clients.push_back(new_uuid_v4());
    office.cases.push_back(new_uuid_v4());
    check(client->execute(office.clients.back(), "C-" + std::to_string(i), "موكل رقم " + std::to_string(i), now),
          "client");
    check(kase->execute(office.cases.back(), "K-" + std::to_string(i), now), "case");
    check(link->execute(office.cases.back(), office.clients.back(), now), "link");
  }
  for (int i = 0; i < hearings; ++i) {
    const std::string id = new_uuid_v4();
    if (i == hearings / 2) office.some_hearing = id;
    const int day = today - 2260 + static_cast<int>(rng() % 2555);
    const bool past = day < today;
    const bool cancelled = rng() % 50 == 0;
    const char* status = cancelled ? "CANCELLED" : (past && rng() % 10 != 0 ? "COMPLETED" : "SCHEDULED");
    const bool completed = std::string(status) == "COMPLETED";
    const std::optional<std::string> time =
        rng() % 4 == 0 ? std::nullopt : std::optional<std::string>(rng() % 2 ? "09:00" : "11:30");
    check(hearing->execute(id, office.cases[rng() % office.cases.size()], date_of(day), time,
                           completed ? std::optional<std::string>("تأجيل لجلسة لاحقة") : std::nullopt, status,
                           completed ? std::optional<std::string>(now) : std::nullopt, now),
          "hearing");
  }
  for (int i = 0; i < tasks; ++i) {
    const int day = today - 460 + static_cast<int>(rng() % 700);
    const bool completed = day < today ? rng() % 10 < 8 : rng() % 10 == 0;
    const int kind = static_cast<int>(rng() % 10);
    const std::size_t owner = rng() % office.cases.size();
    const std::optional<std::string> case_id =
        kind < 7 ? std::optional<std::string>(office.cases[owner]) : std::nullopt;
    const std::optional<std::string> client_id =
        kind >= 7 && kind < 9 ? std::optional<std::string>(office.clients[owner % office.clients.size()])
                              : std::nullopt;
    check(task->execute(new_uuid_v4(), client_id, case_id, "مهمة رقم " + std::to_string(i), date_of(day),
                        completed ? 1 : 0, completed ? std::optional<std::string>(now) : std::nullopt, now),
          "task");
  }
  check(tx->commit(), "commit");
  // A case and a client with the office's usual share of hearings and tasks.
  office.busy_case = office.cases[office.cases.size() / 2];
  office.task_client = office.clients[office.clients.size() / 3];
  return office;
}

std::string raw_key_text(const DataKey& key) {
  static const char* hex = "0123456789abcdef";
  std::string text = "x'";
  for (std::uint8_t b : key.bytes()) {
    text.push_back(hex[b >> 4]);
    text.push_back(hex[b & 15]);
  }
  return text + "'";
}

// The bare side's connection: a plain open + raw key + first read, made once
// and kept for the run, as the back end keeps its session's connection.
class BareConnection {
 public:
  BareConnection(const fs::path& path, const std::string& key_text) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      die("bare open");
    sqlite3_key_v2(db_, "main", key_text.data(), static_cast<int>(key_text.size()));
    // The page cache the back end's connections are given (db/database.cpp).
    if (sqlite3_exec(db_, "PRAGMA cache_size = -65536; SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
      die("bare first read");
  }
  ~BareConnection() {
    bench::forget_kept_statements(db_);
    sqlite3_close_v2(db_);
  }
  BareConnection(const BareConnection&) = delete;
  BareConnection& operator=(const BareConnection&) = delete;
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// The bare work of one command on the kept connection: its statements, every
// row of each appended to one answer. The answer's buffer is kept from call to
// call (cleared, its memory kept), as ours writes into the one the last answer
// sent gave back.
class Bare {
 public:
  Bare(const BareConnection& conn, std::string& answer) : db_(conn.handle()), answer_(answer) { answer_.clear(); }
  // Runs one statement with text parameters, every row appended to the answer's
  // JSON text as ours writes its answer for the page: in the page's shape when
  // given one (the command's very text), else as an object of its columns.
  std::size_t query(const char* sql, const std::vector<const char*>& params = {},
                    const bench::BareRowShape* shape = nullptr) {
    sqlite3_stmt* st = bench::kept_statement(db_, sql);
    if (st == nullptr) die(std::string("bare prepare: ") + sql);
    for (std::size_t i = 0; i < params.size(); ++i)
      if (params[i] != nullptr) sqlite3_bind_text(st, static_cast<int>(i) + 1, params[i], -1, SQLITE_TRANSIENT);
    const long rows = shape != nullptr ? bench::append_rows_json(st, answer_, *shape) : bench::append_rows_json(st, answer_);
    if (rows < 0) die(std::string("bare step: ") + sqlite3_errmsg(db_));
    sqlite3_reset(st);
    sink_ += answer_.size();
    return static_cast<std::size_t>(rows);
  }
  // Fixed text of the answer around its lists (an object's keys).
  void text(std::string_view fixed) { answer_ += fixed; }
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) die(std::string("bare exec: ") + sql);
  }
  const std::string& answer() const { return answer_; }
  static std::size_t sink_;

 private:
  sqlite3* db_ = nullptr;
  std::string& answer_;
};
std::size_t Bare::sink_ = 0;

// The page's rows, as the bare side writes them (the columns' order of HEARING_COLUMNS and TASK_COLUMNS).
const bench::BareRowShape kHearingShape{.keys = {"id", "caseId", "previousHearingId", "hearingDate", "hearingTime",
                                                 "hearingType", "location", "circuitName", "requiredDocuments",
                                                 "notes", "decisionText", "status", "completedAt", "createdAt",
                                                 "updatedAt"}};
const bench::BareRowShape kOneHearingShape{.keys = kHearingShape.keys, .one = true};
// The day's hearings on Today: the cancelled ones left out.
const bench::BareRowShape kTodayHearingShape{.keys = kHearingShape.keys, .skip_column = 11, .skip_text = "CANCELLED"};
const bench::BareRowShape kTaskShape{.keys = {"id", "clientId", "caseId", "title", "details", "notes", "dueDate",
                                              "completed", "completedAt", "createdAt", "updatedAt"},
                                     .booleans = {7}};
const bench::BareRowShape kDateShape{.values = true};

#define HEARING_COLUMNS                                                                                          \
  "SELECT id, case_id, previous_hearing_id, hearing_date, hearing_time, hearing_type, location, circuit_name, " \
  "required_documents, notes, decision_text, status, completed_at, created_at, updated_at FROM hearings"
#define TASK_COLUMNS                                                                                      \
  "SELECT id, client_id, case_id, title, details, notes, due_date, completed, completed_at, created_at, " \
  "updated_at FROM tasks"
#define CATCH_ALL_HEARINGS                                                                                      \
  HEARING_COLUMNS " WHERE (?1 IS NULL OR case_id=?1) AND (?2 IS NULL OR hearing_date>=?2) AND (?3 IS NULL OR " \
                  "hearing_date<=?3) AND (?4 IS NULL OR status=?4) ORDER BY hearing_date, hearing_time"
#define CATCH_ALL_TASK_FILTERS                                                                               \
  " AND (?2 IS NULL OR case_id = ?2) AND (?3 IS NULL OR client_id = ?3 OR case_id IN (SELECT case_id FROM " \
  "case_clients WHERE client_id = ?3)) ORDER BY due_date, title"

struct Row {
  std::string what;
  double ours, bare, catch_all;
  std::size_t rows;
};

void print(const std::vector<Row>& table) {
  std::printf("  %-34s %8s %10s %10s %7s %12s\n", "command", "rows", "ours ms", "bare ms", "ratio", "catch-all ms");
  for (const auto& r : table) {
    std::printf("  %-34s %8zu %10.3f %10.3f %7.2f", r.what.c_str(), r.rows, r.ours, r.bare, r.ours / r.bare);
    if (r.catch_all > 0) std::printf(" %12.3f", r.catch_all);
    std::printf("\n");
  }
}

void run_scale(int factor, int runs) {
  const int cases = 5'000 * factor, hearings = 30'000 * factor, tasks = 20'000 * factor;
  char tmpl[] = "/tmp/qaderly-bench-hearings-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) die("mkdtemp");
  const fs::path dir = tmpl;
  ScriptedShell shell;
  {
    Application app(dir, shell);
    (void)app.setup();
    call(app, "app_initialize", {{"input", {{"password", kPassword}, {"fullName", "Bench"}, {"language", "ar"}}}});
    const fs::path database = dir / "TavriloVandi" / "tavrilo.sqlite";
    auto header = read_security_file(dir / "TavriloVandi" / "security.json");
    check(header, "security file");
    auto key = unlock_with_password(*header, kPassword);
    check(key, "key");
    const Office office = fill(database, *key, cases, hearings, tasks, kTodayNumber);
    // The session's connection opens on the filled vault, as at an unlock.
    call(app, "app_lock", {});
    call(app, "app_unlock", {{"password", kPassword}});
    const std::string key_text = raw_key_text(*key);
    const BareConnection bare_connection(database, key_text);
    std::printf("\n%d cases, %d hearings, %d tasks (database %.1f MiB), today %s, medians of %d runs\n", cases,
                hearings, tasks, static_cast<double>(fs::file_size(database)) / 1048576.0, kToday, runs);

    std::vector<Row> table;
    // The bare side's answer, kept across its calls as ours is across its own.
    std::string bare_answer;
    // QX_BENCH_ONLY=PREFIX: only the commands whose line starts with it (a profile of one).
    const char* only = std::getenv("QX_BENCH_ONLY");
    auto wanted = [&](const std::string& what) { return only == nullptr || what.rfind(only, 0) == 0; };
    auto measure = [&](const std::string& what, const std::string& cmd, const ojson& args,
                       const std::function<std::size_t(Bare&)>& bare,
                       const std::function<std::size_t(Bare&)>& catch_all = {}) {
      if (!wanted(what)) return;
      std::size_t rows = 0;
      Row row{what, 0, 0, 0, 0};
      {
        // The bare side writes the command's very text, or it is not the same work.
        Reply r = call(app, cmd, args);
        WireReply ours = take_wire(r);
        Bare b(bare_connection, bare_answer);
        (void)bare(b);
        if (ours.json != b.answer()) {
          std::size_t at = 0;
          while (at < ours.json.size() && at < b.answer().size() && ours.json[at] == b.answer()[at]) ++at;
          const std::size_t from = at < 80 ? 0 : at - 80;
          die(what + ": the bare text differs from the command's at byte " + std::to_string(at) + " of " +
              std::to_string(ours.json.size()) + " (bare " + std::to_string(b.answer().size()) + "):\n  ours " +
              ours.json.substr(from, 160) + "\n  bare " + b.answer().substr(from, 160));
        }
        give_back_answer_text(std::move(ours.json));
      }
      // Interleaved so both see the same cache and machine state: each side
      // follows the other, and the catch-all form (a scan of the whole table,
      // after which the command thread has gone to sleep and the processor's
      // caches hold other rows) is timed in a loop of their own after them.
      std::vector<double> ours_t, bare_t, all_t;
      for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        // The answer's wire text, as the page receives it; given back once sent
        // (untimed), as the window's reply path and the runner give it back.
        WireReply wire{};
        {
          Reply r = call(app, cmd, args);
          wire = take_wire(r);
        }
        auto t1 = Clock::now();
        {
          Bare b(bare_connection, bare_answer);
          rows = bare(b);
        }
        auto t2 = Clock::now();
        give_back_answer_text(std::move(wire.json));
        ours_t.push_back(ms_between(t0, t1));
        bare_t.push_back(ms_between(t1, t2));
      }
      for (int i = 0; catch_all && i < runs; ++i) {
        auto t3 = Clock::now();
        Bare b(bare_connection, bare_answer);
        (void)catch_all(b);
        all_t.push_back(ms_between(t3, Clock::now()));
      }
      row.ours = median(ours_t);
      row.bare = median(bare_t);
      row.catch_all = median(all_t);
      row.rows = rows;
      table.push_back(row);
    };

    const char* c = office.busy_case.c_str();
    // The bare statements are the repositories' own, made by their builders.
    auto hearings_sql = [](std::optional<std::string> case_id, std::optional<std::string> from,
                           std::optional<std::string> to, std::optional<std::string> status) {
      return select_hearings_sql({std::move(case_id), std::move(from), std::move(to), std::move(status)});
    };
    auto tasks_sql = [](const char* view, bool by_case, bool by_client) {
      auto sql = select_tasks_sql(std::string(view), by_case, by_client);
      check(sql, "task statement");
      return *sql;
    };
    {
      const std::string today_sql = hearings_sql(std::nullopt, kToday, kToday, std::nullopt);
      const std::string upcoming_sql = hearings_sql(std::nullopt, kToday, std::nullopt, "SCHEDULED");
      const std::string due_sql = tasks_sql("TODAY", false, false), overdue_sql = tasks_sql("OVERDUE", false, false);
      measure(
          "dashboard_get_summary", "dashboard_get_summary", {{"today", kToday}},
          [&](Bare& b) {
            // The four lists in the answer's order, each written as it is stepped.
            b.text("{\"todayHearings\":");
            std::size_t n = b.query(today_sql.c_str(), {nullptr, kToday, kToday}, &kTodayHearingShape);
            b.text(",\"todayTasks\":");
            n += b.query(due_sql.c_str(), {kToday}, &kTaskShape);
            b.text(",\"overdueTasks\":");
            n += b.query(overdue_sql.c_str(), {kToday}, &kTaskShape);
            b.text(",\"upcomingHearings\":");
            n += b.query(upcoming_sql.c_str(), {nullptr, kToday, nullptr, "SCHEDULED"}, &kHearingShape);
            b.text("}");
            return n;
          },
          [&](Bare& b) {
            std::size_t n = b.query(CATCH_ALL_HEARINGS, {nullptr, kToday, kToday, nullptr});
            n += b.query(CATCH_ALL_HEARINGS, {nullptr, kToday, nullptr, "SCHEDULED"});
            n += b.query(TASK_COLUMNS " WHERE completed = 0 AND due_date = ?1" CATCH_ALL_TASK_FILTERS, {kToday});
            n += b.query(TASK_COLUMNS " WHERE completed = 0 AND due_date < ?1" CATCH_ALL_TASK_FILTERS, {kToday});
            return n;
          });
    }
    {
      const std::string case_sql = hearings_sql(office.busy_case, std::nullopt, std::nullopt, std::nullopt);
      measure(
          "hearing_list one case", "hearing_list", {{"input", {{"caseId", office.busy_case}}}},
          [&](Bare& b) { return b.query(case_sql.c_str(), {c}, &kHearingShape); },
          [&](Bare& b) { return b.query(CATCH_ALL_HEARINGS, {c, nullptr, nullptr, nullptr}); });
    }
    {
      const std::string month_sql = hearings_sql(std::nullopt, "2026-03-01", "2026-03-31", std::nullopt);
      measure(
          "hearing_list one month", "hearing_list", {{"input", {{"fromDate", "2026-03-01"}, {"toDate", "2026-03-31"}}}},
          [&](Bare& b) { return b.query(month_sql.c_str(), {nullptr, "2026-03-01", "2026-03-31"}, &kHearingShape); },
          [&](Bare& b) { return b.query(CATCH_ALL_HEARINGS, {nullptr, "2026-03-01", "2026-03-31", nullptr}); });
    }

    measure("hearing_get", "hearing_get", {{"id", office.some_hearing}}, [&](Bare& b) {
      return b.query(HEARING_COLUMNS " WHERE id=?1", {office.some_hearing.c_str()}, &kOneHearingShape);
    });
    {
      // The list view's earlier days: the dates before today.
      const std::string dates_sql = select_hearing_dates_sql({std::nullopt, std::nullopt, "2026-03-09", std::nullopt});
      measure("hearing_dates before today", "hearing_dates", {{"input", {{"toDate", "2026-03-09"}}}}, [&](Bare& b) {
        return b.query(dates_sql.c_str(), {nullptr, nullptr, "2026-03-09"}, &kDateShape);
      });
    }

    const char* const views[] = {"TODAY", "OVERDUE", "UPCOMING", "COMPLETED", "ALL"};
    // The views that compare the due date with the reference date (?1).
    auto uses_date = [](const std::string& sql) { return sql.find("?1") != std::string::npos; };
    for (const char* v : views) {
      const std::string bare_sql = tasks_sql(v, false, false);
      measure(std::string("task_list ") + v, "task_list", {{"input", {{"view", v}, {"referenceDate", kToday}}}},
              [&](Bare& b) { return b.query(bare_sql.c_str(), {uses_date(bare_sql) ? kToday : nullptr}, &kTaskShape); });
    }
    // Their catch-all forms, in the same order.
    const char* const catch_all_views[] = {" WHERE completed = 0 AND due_date = ?1",
                                           " WHERE completed = 0 AND due_date < ?1",
                                           " WHERE completed = 0 AND due_date > ?1", " WHERE completed = 1",
                                           " WHERE 1 = 1"};
    for (std::size_t i = 0; i < std::size(views); ++i) {
      const char* v = views[i];
      const std::string bare_sql = tasks_sql(v, true, false);
      const std::string all_sql = std::string(TASK_COLUMNS) + catch_all_views[i] + CATCH_ALL_TASK_FILTERS;
      measure(std::string("task_list ") + v + " one case", "task_list",
              {{"input", {{"view", v}, {"referenceDate", kToday}, {"caseId", office.busy_case}}}},
              [&](Bare& b) {
                return b.query(bare_sql.c_str(), {uses_date(bare_sql) ? kToday : nullptr, c}, &kTaskShape);
              },
              [&](Bare& b) { return b.query(all_sql.c_str(), {kToday, c, nullptr}); });
    }
    {
      const char* cl = office.task_client.c_str();
      const std::string client_sql = tasks_sql("ALL", false, true);
      measure(
          "task_list ALL one client", "task_list",
          {{"input", {{"view", "ALL"}, {"referenceDate", kToday}, {"clientId", office.task_client}}}},
          [&](Bare& b) { return b.query(client_sql.c_str(), {nullptr, nullptr, cl}, &kTaskShape); },
          [&](Bare& b) {
            return b.query(TASK_COLUMNS " WHERE 1 = 1" CATCH_ALL_TASK_FILTERS, {kToday, nullptr, cl});
          });
    }

    // The writes: each run decides a fresh hearing (with a follow-up) and
    // completes a fresh task; the bare side does the same statements on its own rows.
    auto fresh_hearing = [&]() -> std::string {
      return reply_value(
          call(app, "hearing_create", {{"input", {{"caseId", office.busy_case}, {"hearingDate", "2026-03-20"}}}}))["id"];
    };
    auto fresh_task = [&]() -> std::string {
      return reply_value(call(app, "task_create",
                              {{"input", {{"caseId", office.busy_case}, {"title", "مهمة"}, {"dueDate", "2026-03-20"}}}}))["id"];
    };
    // Each run gives the command one fresh row and the bare side another.
    auto measure_write = [&](const char* what, std::size_t rows, const std::function<std::string()>& fresh,
                             const std::function<void(const std::string&)>& ours,
                             const std::function<void(Bare&, const std::string&)>& bare) {
      if (!wanted(what)) return;
      std::vector<double> ours_t, bare_t;
      for (int i = 0; i < runs; ++i) {
        const std::string mine = fresh(), theirs = fresh();
        auto t0 = Clock::now();
        ours(mine);
        auto t1 = Clock::now();
        {
          Bare b(bare_connection, bare_answer);
          bare(b, theirs);
        }
        auto t2 = Clock::now();
        ours_t.push_back(ms_between(t0, t1));
        bare_t.push_back(ms_between(t1, t2));
      }
      table.push_back({what, median(ours_t), median(bare_t), 0, rows});
    };
    measure_write(
        "hearing_record_decision", 2, fresh_hearing,
        [&](const std::string& id) {
          call(app, "hearing_record_decision",
               {{"input", {{"id", id}, {"decisionText", "تأجيل"},
                           {"nextHearing", {{"caseId", office.busy_case}, {"hearingDate", "2026-04-20"}}}}}});
        },
        [&](Bare& b, const std::string& id) {
          const std::string next = new_uuid_v4();
          const std::string stamp = db::format_timestamp_now();
          b.exec("BEGIN DEFERRED");
          b.query(HEARING_COLUMNS " WHERE id=?1", {id.c_str()});
          b.query("SELECT archived_at FROM cases WHERE id = ?1", {c});
          b.query("INSERT INTO hearings (id, case_id, previous_hearing_id, hearing_date, hearing_time, hearing_type, "
                  "location, circuit_name, required_documents, notes, status, created_at, updated_at) VALUES (?1, "
                  "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'SCHEDULED', ?11, ?11)",
                  {next.c_str(), c, id.c_str(), "2026-04-20", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   stamp.c_str()});
          b.query(HEARING_COLUMNS " WHERE id=?1", {next.c_str()});
          b.query("UPDATE hearings SET decision_text=?2, status='COMPLETED', completed_at=?3, updated_at=?3 WHERE "
                  "id=?1 AND status='SCHEDULED'",
                  {id.c_str(), "تأجيل", stamp.c_str()});
          b.query(HEARING_COLUMNS " WHERE id=?1", {id.c_str()});
          b.exec("COMMIT");
        });
    measure_write(
        "task_complete", 1, fresh_task, [&](const std::string& id) { call(app, "task_complete", {{"id", id}}); },
        [&](Bare& b, const std::string& id) {
          const std::string stamp = db::format_timestamp_now();
          b.query(TASK_COLUMNS " WHERE id = ?1", {id.c_str()});
          b.query("SELECT archived_at FROM cases WHERE id = ?1", {c});
          b.query("UPDATE tasks SET completed = 1, completed_at = ?2, updated_at = ?2 WHERE id = ?1",
                  {id.c_str(), stamp.c_str()});
          b.query(TASK_COLUMNS " WHERE id = ?1", {id.c_str()});
        });
    print(table);
  }
  fs::remove_all(dir);
}

// Today on the local calendar, in days from 2020-01-01.
int local_today_number() {
  using namespace std::chrono;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const sys_days day{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
  return static_cast<int>((day - sys_days{year{2020} / January / 1}).count());
}

// A data folder for the real window (bench/agenda.js): a vault set up with the
// benchmark's password in DIR/com.tavrilo.vandi and filled around today.
int generate(const fs::path& home, int factor, bool with_records = false) {
  ScriptedShell shell;
  const fs::path app_dir = home / "com.tavrilo.vandi";
  Application app(app_dir, shell);
  (void)app.setup();
  call(app, "app_initialize", {{"input", {{"password", kPassword}, {"fullName", "Bench"}, {"language", "ar"}}}});
  auto header = read_security_file(app_dir / "TavriloVandi" / "security.json");
  check(header, "security file");
  auto key = unlock_with_password(*header, kPassword);
  check(key, "key");
  const fs::path database = app_dir / "TavriloVandi" / "tavrilo.sqlite";
  (void)fill(database, *key, 5'000 * factor, 30'000 * factor, 20'000 * factor, local_today_number(), with_records);
  // Every write of the application keeps the search index current, so the
  // folder is left with the entries of the clients and cases written above:
  // an unlock of it is then an office's unlock, not the repair of an index
  // that has none.
  if (!with_records) {
    auto conn = db::open_vault_database(database, *key);
    check(conn, "open");
    check(rebuild_search_index_in_transaction(*conn), "search index");
  }
  call(app, "app_lock", {});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "--gen") return generate(argv[2], std::max(1, std::atoi(argv[3])));
  // The records office (2,000 clients, 5,000 cases, 2,000 powers of attorney)
  // with the office's hearings and tasks on its cases.
  if (argc > 2 && std::string(argv[1]) == "--gen-office") return generate(argv[2], 1, true);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each table as soon as it is measured
  // A second argument picks one office size: 1 (office scale) or 10.
  const int only = argc > 2 ? std::atoi(argv[2]) : 0;
  if (only != 10) run_scale(1, runs);
  if (only != 1) run_scale(10, runs);
  return 0;
}
