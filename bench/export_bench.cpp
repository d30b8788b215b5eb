// An export of an office with a large document store, beside the bare work done
// with the usual tools: `cp -r` of the documents plus `sqlite3 -csv` of the same
// 13 tables (from a plain copy of the database, made before the clock starts).
// Prints both times, their ratio, and the export's peak resident memory.
//
//   build/bin/qx-bench-export [documents, default 10000] [MiB of documents, default 2048]
//
// Needs `sqlite3`; everything lives in /tmp and is removed afterwards.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/application.h"
#include "backup/format.h"
#include "bench/office.h"
#include "db/database.h"
#include "services/vault/security_file.h"
#include "shell/scripted_shell.h"

using namespace tavrilo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// One child process creates the vault with this password and another unlocks it, so both must use
// the same constant.
const char* kPassword = "benchmark password";
// The bare side runs one SELECT and writes one CSV file per name, so leaving a table out would
// shorten its time and raise the ratio.
const char* kTables[] = {"clients", "cases", "powers_of_attorney", "case_clients", "case_opponents",
                         "power_of_attorney_clients", "power_of_attorney_lawyers", "hearings", "tasks",
                         "case_fee_agreements", "payments", "expenses", "attachments"};

// The state is passed by reference, so each document continues the sequence instead of repeating
// the last one's bytes. A tail shorter than 8 bytes would stay as it was, so the caller rounds
// sizes down to a multiple of 8.
void fill_random(std::string& s, std::uint64_t& x) {
  auto* p = reinterpret_cast<unsigned char*>(s.data());
  for (std::size_t i = 0; i + 8 <= s.size(); i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(p + i, &x, 8);
  }
}

// Runs in a child process, and its return value becomes the exit status: 0 once the vault, the
// document files and the plain copy all exist, 1 on a failure it detects.
int generate(const fs::path& dir, std::uint64_t documents, std::uint64_t total_mib) {
  ScriptedShell shell;
  Application app(dir, shell);
  (void)app.setup();
  const auto office = bench::office_vault(app, dir, kPassword);
  if (!office) return 1;
  const DataKey& key = *office;
  const fs::path data = dir / "TavriloVandi";
  auto conn = db::open_vault_database(data / "tavrilo.sqlite", key);
  auto tx = conn->begin_transaction();
  const std::string client = new_uuid_v4();
  (void)conn->execute("INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) "
                      "VALUES (?1, 'DOCS', 'Documents', 'now', 'now')", client);
  fs::create_directories(data / "attachments");
  // The defaults give 2,147,483,648 / 10,000 = 214,748 bytes. Sizes then run from 21,472 to
  // 408,016 after rounding to 8, which keeps their mean near this average. main has already turned
  // away zero documents, so the division holds.
  const std::uint64_t average = (total_mib << 20) / documents;
  std::uint64_t written = 0, x = 88172645463325252ull;
  std::string bytes;
  for (std::uint64_t i = 0; i < documents; ++i) {
    // Sizes from a tenth to almost twice the average, incompressible like scans.
    const std::size_t size = static_cast<std::size_t>(average / 10 + x % (average * 18 / 10 + 1)) / 8 * 8;
    bytes.resize(size);
    fill_random(bytes, x);
    const std::string id = new_uuid_v4();
    const std::string name = id + ".pdf";
    // The temporary stream closes at the end of the statement, so each file is complete before its
    // row is inserted.
    std::ofstream(data / "attachments" / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    (void)conn->execute("INSERT INTO attachments (id, client_id, original_filename, stored_filename, relative_path, "
                        "file_size_bytes, sha256, created_at, updated_at) VALUES (?1, ?2, 'مستند.pdf', ?3, ?3, ?4, ?5, "
                        "'now', 'now')",
                        id, client, name, static_cast<std::int64_t>(size), sha256_hex(bytes));
    written += size;
  }
  (void)tx->commit();
  // The bare side reads a plain copy: sqlite3 cannot open the encrypted file.
  std::ofstream(dir / "plain.sqlite").flush();  // the vault's connection may not create files
  // The export names its target by the alias plain, so the attach has to come first.
  Status attached = conn->execute("ATTACH DATABASE ?1 AS plain KEY ''", (dir / "plain.sqlite").string());
  auto exported = conn->prepare("SELECT sqlcipher_export('plain')");
  // sqlcipher_export is an SQL function: the copying happens in step(), and preparing the SELECT
  // writes nothing.
  if (!attached.ok() || !exported.ok() || !exported->step().ok()) {
    std::fprintf(stderr, "the plain copy of the database failed: %s\n",
                 (attached.ok() ? exported.ok() ? "export" : exported.error().display() : attached.error().display()).c_str());
    return 1;
  }
  std::printf("documents: %llu, %.0f MiB; database: %.1f MiB\n", static_cast<unsigned long long>(documents),
              static_cast<double>(written) / 1048576.0,
              static_cast<double>(fs::file_size(data / "tavrilo.sqlite")) / 1048576.0);
  // The child ends with _exit, which doesn't flush stdio, so without this the line could be lost
  // when stdout is a pipe or a file.
  std::fflush(stdout);
  return 0;
}

// Reads VmHWM rather than ru_maxrss because this peak can be reset through clear_refs. The offset
// 6 skips the label and its colon, and strtol stops at the unit, so the result is in KiB; -1 means
// the line wasn't found.
long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

int run_export(const fs::path& dir, const fs::path& out) {
  ScriptedShell shell;
  Application app(dir, shell);
  (void)app.setup();
  if (!bench::call(app, "app_unlock", {{"password", kPassword}}).ok) return 1;
  // The unlock's key derivation takes its own memory: measure the export alone.
  std::ofstream("/proc/self/clear_refs") << "5";
  // Writing 5 to clear_refs has just reset the peak to the current resident size, so this is the
  // level from which the export starts.
  const long before = peak_rss_kib();
  // Queued before export_create, which takes its destination folder from this dialog answer.
  shell.queue_dialog(DialogAnswer{DialogAnswer::Kind::Chosen, {out}});
  const auto t0 = Clock::now();
  Reply r = bench::call(app, "export_create", {{"caseId", nullptr}, {"stamp", "2026-12-14-1803"}});
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!r.ok) {
    std::fprintf(stderr, "export failed: %s\n", r.value.dump().c_str());
    return 1;
  }
  std::printf("export_create: peak resident memory %.1f MiB (%.1f MiB before it started)\n",
              static_cast<double>(peak_rss_kib()) / 1024.0, static_cast<double>(before) / 1024.0);
  std::fflush(stdout);
  // The parent can't see this process's variables, so the time of the command alone travels back
  // through a file.
  std::ofstream(dir / "export.seconds") << seconds;
  return 0;
}

// Runs work in a forked child and times it from before the fork until it is reaped. The child has
// its own copy of memory, so whatever work changes in captured variables stays there; only the
// exit status and files come back. A child killed by a signal counts as failed, like a non-zero
// status.
template <class F>
bool in_child(F work, double& seconds) {
  const auto t0 = Clock::now();
  pid_t pid = fork();
  // _exit rather than exit, so the child neither prints stdio text inherited from the parent nor
  // runs the parent's exit handlers.
  if (pid == 0) _exit(work());
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t documents = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000;
  const std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2048;
  if (documents == 0) return 2;
  char tmpl[] = "/tmp/qaderly-bench-export-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
  if (::mkdtemp(tmpl) == nullptr) return 1;
  const fs::path dir = tmpl;
  const fs::path data = dir / "TavriloVandi";
  fs::create_directories(dir / "ours");
  fs::create_directories(dir / "bare");
  double gen_s = 0, ours_s = 0, bare_s = 0;
  // Generating in a child keeps its memory out of the later measurements, since it is all released
  // when the child exits.
  if (!in_child([&] { return generate(dir, documents, mib); }, gen_s)) return 1;
  std::printf("generated in %.1f s\n", gen_s);
  // run_export flushes its own copy of the stdout buffer, so text still waiting here at the fork
  // would be printed twice.
  std::fflush(stdout);

  // Both sides end with one flush of what they wrote.
  std::string bare = "cp -r '" + (data / "attachments").string() + "' '" + (dir / "bare" / "documents").string() + "'";
  // Chained with &&, so one failed table fails the whole command; cases, for example, goes to
  // bare/cases.csv.
  for (const char* table : kTables)
    bare += " && sqlite3 -csv -header '" + (dir / "plain.sqlite").string() + "' 'SELECT * FROM " + table + "' > '" +
            (dir / "bare" / (std::string(table) + ".csv")).string() + "'";
  bare += " && sync -f '" + (dir / "bare").string() + "'";
  (void)std::system("sync");
  // The sync just before it writes out the generated files untimed, so their flush isn't charged
  // to the bare side.
  if (!in_child([&] { return std::system(bare.c_str()) == 0 ? 0 : 1; }, bare_s)) return 1;
  (void)std::system("sync");
  double process_s = 0;
  if (!in_child([&] { return run_export(dir, dir / "ours"); }, process_s)) return 1;
  // ours_s is the command alone, while process_s also holds start-up, unlock and the key
  // derivation.
  std::ifstream(dir / "export.seconds") >> ours_s;

  std::printf("export_create:               %.1f s (%.1f s with start-up and unlock)\n", ours_s, process_s);
  std::printf("cp -r + sqlite3 -csv + sync: %.1f s\n", bare_s);
  // Uses the command's own time, without start-up and unlock, against the whole bare child, its
  // shell included.
  std::printf("ratio: %.2f\n", ours_s / bare_s);
  fs::remove_all(dir);
  return 0;
}
