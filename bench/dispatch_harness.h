// Timing a command through the dispatcher beside the bare SQLCipher work it
// needs, side by side in one run: the back end in a temporary folder with an
// unlocked vault, a bare connection opened the plain way, and medians.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "bare_natural.h"
#include "db/connection.h"
#include "db/rows.h"
#include "shell/scripted_shell.h"
#include "base/secret.h"

namespace tavrilo::bench {

[[noreturn]] void die(const std::string& what);

// The real back end (dispatcher, gate, session, logging) on a new vault.
class BenchBackEnd {
 public:
  BenchBackEnd();
  ~BenchBackEnd();
  BenchBackEnd(const BenchBackEnd&) = delete;
  BenchBackEnd& operator=(const BenchBackEnd&) = delete;

  Reply call(const std::string& cmd, ojson args = ojson::object());
  // call, failing the run on an error.
  ojson call_ok(const std::string& cmd, ojson args = ojson::object());
  // call_ok as the page receives it: the answer's wire text, written and its
  // strings wiped as the dispatcher's reply path does (what a read command's
  // timing must include). Returns the text's length.
  std::size_t answer(const std::string& cmd, ojson args = ojson::object());
  // Locks and unlocks: the session's connection opens again, on the vault as a
  // benchmark filled it beside the back end, as at a real unlock.
  void reopen();
  std::filesystem::path database() const;
  DataKey key();
  // The shell whose dialogs the benchmark answers.
  ScriptedShell& shell() { return shell_; }

 private:
  std::filesystem::path dir_;
  ScriptedShell shell_;
  std::unique_ptr<Application> app_;
};

// A connection opened the bare way: open, raw key, first read, and the two SQL
// functions the statements call.
db::Connection bare_open(const std::filesystem::path& path, const DataKey& key);
// The bare side's connection to `path`, opened (as bare_open does) on first use
// and kept for the rest of the run, as the back end keeps its session's: a read
// command opens nothing, so neither does its bare work.
sqlite3* kept_bare(const std::filesystem::path& path, const DataKey& key);

// Takes `flag` ("--stress") out of the arguments, saying whether it was there:
// what is left are the benchmark's numbers, at argv[1] on.
bool take_flag(int& argc, char** argv, std::string_view flag);

// The values a repository's statement builder gave its parameters, as bare_json binds them.
std::vector<const char*> bound_texts(const SqlParameters& params);

using BareRows = std::vector<std::vector<std::string>>;
// Runs one statement bare: binds the texts (a null pointer for NULL) to ?1, ?2,
// ... and copies every column of every row out, as a reader must.
BareRows bare_run(sqlite3* db, const char* sql, const std::vector<const char*>& params = {});

// Runs one statement bare as a read command's answer: binds as bare_run does and
// appends every row, as an object of its columns, to `out` as JSON text
// (bare_json.h). A command whose answer takes several statements appends each.
void bare_json(sqlite3* db, const char* sql, const std::vector<const char*>& params, std::string& out);
// bare_json of a statement whose rows come with each record's (its first
// column's) together, of which only the first of each record is wanted: the
// others are stepped past, not written.
void bare_json_first_of_each(sqlite3* db, const char* sql, std::string& out);
// bare_json of one statement into a new text: the whole answer of a list.
std::string bare_answer(sqlite3* db, const char* sql, const std::vector<const char*>& params = {});

// bare_json of a list the command puts in natural order after its read: the
// rows appended in that order by the bare side's own sort (bare_natural.h);
// `ids`, when given, receives each row's id (its first column) in that order.
void bare_json_in_natural_order(sqlite3* db, const char* sql, const std::vector<const char*>& params,
                                NaturalListColumns columns, std::string& out, std::vector<std::string>* ids = nullptr,
                                const BareRowMembers& members = nullptr);

// Runs SQL without parameters or rows ("BEGIN", "COMMIT"), failing the run on an error.
void bare_exec(sqlite3* db, const char* sql);

// The upsert of one search entry, as the search writers run it.
inline constexpr const char* kUpsertSearchEntry =
    "INSERT INTO search_index (entity_type, entity_id, title, subtitle, normalized_text, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (entity_type, entity_id) DO UPDATE SET title = excluded.title, "
    "subtitle = excluded.subtitle, normalized_text = excluded.normalized_text, updated_at = excluded.updated_at";

double median_ms(int runs, const std::function<void()>& work);

// Times `ours` and `bare` alternately and prints both medians and their ratio.
// With a `pause`, each timed call follows that long an untimed wait, as a
// lone call from the page does: the command thread has long gone to sleep.
void compare(const char* name, int runs, const std::function<void()>& ours, const std::function<void()>& bare,
             std::chrono::microseconds pause = std::chrono::microseconds{0});

// compare() of a list command beside its bare work, once the bare work is
// seen to list the same records in the same order as the command's answer
// (`bare(ids)` appends the ids it wrote, in order, when `ids` is given; `bare(nullptr)` is timed):
// a bare side in another order fails the run, since it would not be the same work.
void compare_list(const char* name, int runs, BenchBackEnd& back, const std::string& cmd, const ojson& args,
                  const std::function<void(std::vector<std::string>*)>& bare);

}  // namespace tavrilo::bench
