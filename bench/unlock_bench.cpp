// Unlock on a vault of office size, beside one Argon2id derivation with the
// new-file costs: how much of an unlock is the deliberate cost of the password.
//
//   build/bin/qx-bench-unlock [runs]
//   build/bin/qx-bench-unlock --steps HOME [runs]
//
// The vault holds 20,000 clients and 50,000 cases with their search index rows,
// the same office size as qx-bench. With --steps, the data folder HOME (made by
// `qx-bench-hearings --gen HOME 1`, the real window's office with its hearings
// and tasks) is unlocked step by step, each step of the unlock's own functions
// timed in its order, then unlocked once through the dispatcher and asked for
// the first read after it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "bench/case_statements.h"
#include "bench/dispatch_harness.h"
#include "bench/office.h"
#include "db/database.h"
#include "db/rows.h"
#include "dispatch/call_json.h"
#include "repositories/hearing_repository.h"
#include "repositories/task_repository.h"
#include "repositories/settings_repository.h"
#include "services/attachment_store.h"
#include "services/export_service.h"
#include "services/search_service.h"
#include "services/vault/vault_service.h"
#include "services/vault/crypto.h"
#include "services/vault/security_file.h"
#include "shell/scripted_shell.h"

using namespace tavrilo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* kPassword = "benchmark password";


double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The SELECTs the rebuild reads its entries from, stepped alone (every column
// of every row touched), and the same rows composed into entries (the folding).
struct RebuildReads {
  double read_ms = 0;
  double compose_ms = 0;
  std::size_t rows = 0;
};

RebuildReads time_rebuild_reads(db::Connection& conn) {
  static const char* kSql[] = {
      "SELECT id, internal_number, full_name, primary_phone FROM clients",
      "SELECT c.id, c.internal_number, c.official_number, c.official_year, c.judicial_year, c.court_name, "
      "(SELECT json_group_array(cl.full_name ORDER BY cl.full_name) FROM case_clients AS cc "
      "JOIN clients AS cl ON cl.id = cc.client_id WHERE cc.case_id = c.id) FROM cases AS c",
      "SELECT p.id, p.internal_sequence, p.official_number, p.notary_office, "
      "(SELECT json_group_array(cl.full_name ORDER BY cl.full_name) FROM power_of_attorney_clients AS pc "
      "JOIN clients AS cl ON cl.id = pc.client_id WHERE pc.power_of_attorney_id = p.id) "
      "FROM powers_of_attorney AS p"};
  RebuildReads out;
  std::size_t bytes = 0;
  auto t0 = Clock::now();
  for (const char* sql : kSql) {
    auto st = conn.prepare(sql);
    if (!st.ok()) std::abort();
    (void)for_each_row(*st, [&](const db::Statement& row) -> Status {
      for (int i = 0; i < row.column_count(); ++i) bytes += row.column_text_view(i).size();
      ++out.rows;
      return {};
    });
  }
  out.read_ms = ms(Clock::now() - t0);
  t0 = Clock::now();
  for (int kind = 0; kind < 3; ++kind) {
    auto st = conn.prepare(kSql[kind]);
    if (!st.ok()) std::abort();
    (void)for_each_row(*st, [&](const db::Statement& row) -> Status {
      if (kind == 0) {
        bytes += client_search_entry(row.column_text_view(0), row.column_text_view(1), row.column_text_view(2),
                                     row.column_optional_text(3)).normalized_text.size();
      } else {
        auto names = read_text_array(row.column_text_view(kind == 1 ? 6 : 4));
        if (!names.ok()) std::abort();
        bytes += kind == 1 ? case_search_entry(row.column_text_view(0), row.column_text_view(1),
                                               row.column_optional_text(2), row.column_optional_int64(3),
                                               row.column_optional_int64(4), row.column_optional_text(5), *names)
                                 .normalized_text.size()
                           : power_of_attorney_search_entry(row.column_text_view(0), row.column_text_view(1),
                                                            row.column_optional_text(2),
                                                            row.column_optional_text(3), *names)
                                 .normalized_text.size();
      }
      return {};
    });
  }
  out.compose_ms = ms(Clock::now() - t0);
  if (bytes == 0) std::abort();
  return out;
}

// The bare work of one of Today's three commands: the statements it runs,
// every row written as JSON text (the lists in natural order, the case list
// with the reads beside it), as qx-bench-hearings and qx-bench-records time them.
std::string bare_today(sqlite3* h, int which, const std::string& today) {
  std::string out;
  if (which == 0) {
    const HearingListInput day{std::nullopt, today, today, std::nullopt};
    const HearingListInput upcoming{std::nullopt, today, std::nullopt, std::string("SCHEDULED")};
    bench::bare_json(h, select_hearings_sql(day).c_str(), {nullptr, today.c_str(), today.c_str()}, out);
    for (const char* view : {"TODAY", "OVERDUE"}) {
      auto sql = select_tasks_sql(std::string(view), false, false);
      if (!sql.ok()) std::abort();
      bench::bare_json(h, sql->c_str(), {today.c_str()}, out);
    }
    bench::bare_json(h, select_hearings_sql(upcoming).c_str(), {nullptr, today.c_str(), nullptr, "SCHEDULED"}, out);
  } else if (which == 1) {
    SqlParameters none;
    const std::string sql = select_clients_sql(std::nullopt, true, none);
    bench::bare_json_in_natural_order(h, sql.c_str(), {}, bench::NaturalListColumns{2}, out);
  } else {
    bench::bare_case_list(h, CaseListFilter{std::nullopt, std::nullopt, std::nullopt, true}, out);
  }
  return out;
}

// One unlock of HOME's vault taken apart, the unlock's own functions called in
// its order, then one through the dispatcher with the first read after it.
int steps(const fs::path& home, int runs) {
  ScriptedShell shell;
  Application app(home / "com.tavrilo.vandi", shell);
  if (!app.setup().ok()) return 1;
  std::vector<std::pair<std::string, std::vector<double>>> table;
  auto add = [&](const std::string& what, double t) {
    for (auto& [name, ts] : table)
      if (name == what) return ts.push_back(t);
    table.push_back({what, {t}});
  };
  for (int i = 0; i < runs; ++i) {
    (void)bench::call(app, "app_lock");
    auto t = Clock::now();
    auto lap = [&](const std::string& what) {
      auto now = Clock::now();
      add(what, ms(now - t));
      t = now;
    };
    {
      auto vault = open_vault_files(app.app());
      if (!vault.ok()) return 1;
      lap("vault files (lock, journal, security file)");
      auto key = unlock_with_password(vault->header, kPassword);
      if (!key.ok()) return 1;
      lap("Argon2id and the envelope");
      auto conn = db::open_vault_database(vault->database, *key);
      if (!conn.ok()) return 1;
      lap("open, key, first read, schema version");
      if (!db::run_migrations(*conn).ok()) return 1;
      lap("migrations (none to apply)");
      if (!db::ensure_list_indexes(*conn).ok()) return 1;
      lap("CREATE INDEX IF NOT EXISTS (one transaction)");
      if (!read_app_settings(*conn).ok()) return 1;
      lap("settings");
      const RebuildReads reads = time_rebuild_reads(*conn);
      t = Clock::now();
      add("  the rebuild's SELECTs alone (" + std::to_string(reads.rows) + " rows)", reads.read_ms);
      add("  the same rows composed and folded", reads.compose_ms);
      auto rebuilt = rebuild_search_index_in_transaction(*conn);
      if (!rebuilt.ok()) return 1;
      lap("search index rebuild (" + std::to_string(*rebuilt) + " entries)");
      sweep_attachment_store_at_unlock(app.app(), *conn);
      lap("document store sweep");
      exports::remove_interrupted_exports(vault->data_dir);
      lap("interrupted exports");
      conn->close();
      lap("close");
      auto kept = db::open_vault_database(vault->database, *key);
      if (!kept.ok()) return 1;
      lap("the kept connection's opening");
    }
    (void)bench::call(app, "app_lock");
    auto u0 = Clock::now();
    if (!bench::call(app, "app_unlock", {{"password", kPassword}}).ok) return 1;
    auto u1 = Clock::now();
    if (!bench::call(app, "settings_get").ok) return 1;
    auto u2 = Clock::now();
    add("app_unlock through the dispatcher", ms(u1 - u0));
    add("then the first read (settings_get)", ms(u2 - u1));
    // Today's three commands right after the unlock, then once more: what the
    // session's first reads pay for a page cache that starts empty. Each is
    // timed as the page receives it (its wire text taken), then the same
    // statements on a bare connection just opened and keyed, first and again.
    const std::string today = db::format_timestamp_now().substr(0, 10);
    const ojson today_args[] = {{{"today", today}},
                                {{"input", {{"includeArchived", true}}}},
                                {{"input", {{"includeArchived", true}}}}};
    const char* today_cmds[] = {"dashboard_get_summary", "client_list", "case_list"};
    for (const char* when : {"first", "again"}) {
      double sum = 0;
      for (int c = 0; c < 3; ++c) {
        auto c0 = Clock::now();
        Reply r = bench::call(app, today_cmds[c], today_args[c]);
        if (!r.ok) return 1;
        (void)take_wire(r);
        const double t_c = ms(Clock::now() - c0);
        sum += t_c;
        add(std::string("  ") + today_cmds[c] + ", " + when, t_c);
      }
      add(std::string("then Today's three commands, ") + when, sum);
    }
    auto key = app.state().require_unlocked();
    if (!key.ok()) return 1;
    {
      auto b0 = Clock::now();
      db::Connection bare = bench::bare_open(home / "com.tavrilo.vandi" / "TavriloVandi" / "tavrilo.sqlite", *key);
      add("bare open, key, first read", ms(Clock::now() - b0));
      for (const char* when : {"first", "again"}) {
        double sum = 0;
        for (int c = 0; c < 3; ++c) {
          auto c0 = Clock::now();
          std::string out = bare_today(bare.handle(), c, today);
          const double t_c = ms(Clock::now() - c0);
          if (out.empty()) return 1;
          sum += t_c;
          add(std::string("  bare ") + today_cmds[c] + ", " + when, t_c);
        }
        add(std::string("bare Today's three, ") + when, sum);
      }
    }
  }
  std::printf("runs: %d (medians, ms)\n", runs);
  for (auto& [what, ts] : table) std::printf("%-52s %9.1f\n", what.c_str(), median(ts));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--steps") return steps(argv[2], argc > 3 ? std::atoi(argv[3]) : 5);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
  char tmpl[] = "/tmp/qaderly-bench-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 1;
  const fs::path dir = tmpl;
  ScriptedShell shell;
  std::vector<double> unlock_ms, argon_ms;
  {
    Application app(dir, shell);
    (void)app.setup();
    Reply init = bench::call(app, "app_initialize",
                      {{"input", {{"password", kPassword}, {"fullName", "Bench"}, {"language", "ar"}}}});
    if (!init.ok) return 1;
    const fs::path data = dir / "TavriloVandi";
    auto header = read_security_file(data / "security.json").value();
    bench::fill_office(data / "tavrilo.sqlite", unlock_with_password(header, kPassword).value());
    std::printf("database: %.1f MiB\n", static_cast<double>(fs::file_size(data / "tavrilo.sqlite")) / 1048576.0);
    const auto salt = random_bytes(kSaltSize);
    for (int i = 0; i < runs; ++i) {
      (void)bench::call(app, "app_lock");
      auto t0 = Clock::now();
      Reply r = bench::call(app, "app_unlock", {{"password", kPassword}});
      auto t1 = Clock::now();
      if (!r.ok) return 1;
      unlock_ms.push_back(ms(t1 - t0));
      auto a0 = Clock::now();
      auto key = derive_key(kPassword, salt, kNewFileCosts.memory_kib, kNewFileCosts.iterations,
                            kNewFileCosts.parallelism);
      auto a1 = Clock::now();
      if (!key.ok()) return 1;
      argon_ms.push_back(ms(a1 - a0));
    }
  }
  fs::remove_all(dir);
  const double u = median(unlock_ms), a = median(argon_ms);
  std::printf("runs: %d (medians)\nunlock through the dispatcher: %.1f ms\nArgon2id alone (19456 KiB, 2, 1): %.1f ms\n"
              "ratio unlock / Argon2id: %.2f\n",
              runs, u, a, u / a);
  return 0;
}
