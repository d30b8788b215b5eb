// A backup of a vault with a large document store, beside the bare work done
// with the usual tools: `zip -6` of the same files followed by `openssl enc` of
// the archive (ChaCha20). Prints both times, their ratio, and the backup's peak
// resident memory (verification included). Then the restore of that backup
// (prepare and commit through the dispatcher) beside `openssl enc -d` and
// `unzip` of the bare archive, with its ratio and peak resident memory.
//
//   build/bin/qx-bench-backup [MiB of documents, default 2048]
//   build/bin/qx-bench-backup --gen DIR MiB | --backup DIR | --restore DIR
//
// The documents are mixed like an office's: incompressible scans and photos
// (JPEG-like), PDFs that are half text, and small text files.
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

const char* kPassword = "benchmark password";


// Fast filler bytes: xorshift for incompressible content, repeated phrases for text.
void fill_random(std::string& s, std::uint64_t& x) {
  auto* p = reinterpret_cast<unsigned char*>(s.data());
  for (std::size_t i = 0; i + 8 <= s.size(); i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(p + i, &x, 8);
  }
}

void fill_text(std::string& s, std::uint64_t seed) {
  static const std::string phrase =
      "بسم الله الرحمن الرحيم — محضر جلسة رقم ١٢٣ لسنة ٢٠٢٤، الدائرة المدنية. The court heard the parties. ";
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = phrase[(i + seed * 7) % phrase.size()];
}

int generate(const fs::path& dir, std::uint64_t total_mib) {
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
  const std::uint64_t total = total_mib << 20;
  std::uint64_t written = 0, x = 88172645463325252ull;
  std::string bytes;
  for (std::uint64_t i = 0; written < total; ++i) {
    const char* ext;
    std::size_t size;
    switch (i % 5) {
      case 0: case 1: ext = ".jpg"; size = (512u << 10) + (x % (3u << 20)); break;
      case 2: case 3: ext = ".pdf"; size = (256u << 10) + (x % (6u << 20)); break;
      default: ext = ".txt"; size = 2048 + x % (18u << 10); break;
    }
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, total - written + 8)) / 8 * 8;
    bytes.resize(size);
    if (ext[1] == 'j') {
      fill_random(bytes, x);
    } else if (ext[1] == 'p') {
      fill_text(bytes, i);
      std::string half(size / 2 / 8 * 8, '\0');
      fill_random(half, x);
      bytes.replace(0, half.size(), half);
    } else {
      fill_text(bytes, i);
    }
    const std::string id = new_uuid_v4();
    const std::string name = id + ext;
    FILE* f = std::fopen((data / "attachments" / name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    (void)conn->execute("INSERT INTO attachments (id, client_id, original_filename, stored_filename, relative_path, "
                        "file_size_bytes, sha256, created_at, updated_at) VALUES (?1, ?2, ?3, ?3, ?3, ?4, ?5, 'now', 'now')",
                        id, client, name, static_cast<std::int64_t>(bytes.size()), sha256_hex(bytes));
    written += bytes.size();
  }
  (void)tx->commit();
  std::printf("documents: %.0f MiB, database: %.1f MiB\n", static_cast<double>(written) / 1048576.0,
              static_cast<double>(fs::file_size(data / "tavrilo.sqlite")) / 1048576.0);
  std::fflush(stdout);
  return 0;
}

int run_backup(const fs::path& dir) {
  ScriptedShell shell;
  Application app(dir, shell);
  (void)app.setup();
  if (!bench::call(app, "app_unlock", {{"password", kPassword}}).ok) return 1;
  Reply r = bench::call(app, "backup_create", {{"stamp", "2026-01-05-10-00-00"}});
  if (!r.ok) {
    std::fprintf(stderr, "backup failed: %s\n", r.value.dump().c_str());
    return 1;
  }
  return 0;
}

// Restores the newest backup over the live vault the way the page does it:
// select (the dialog answered with the file), prepare with the session's key,
// commit. The replaced vault lands in its emergency snapshot. The time of
// those three steps alone, without the unlock before them, goes to `seconds`.
int run_restore(const fs::path& dir, double* seconds = nullptr) {
  ScriptedShell shell;
  Application app(dir, shell);
  (void)app.setup();
  if (!bench::call(app, "app_unlock", {{"password", kPassword}}).ok) return 1;
  const auto started = Clock::now();
  fs::path newest;
  for (const auto& e : fs::directory_iterator(dir / "TavriloVandi" / "Backups"))
    if (e.path().extension() == ".qxvbackup") newest = e.path();
  shell.queue_dialog(DialogAnswer{DialogAnswer::Kind::Chosen, {newest}});
  Reply selected = bench::call(app, "backup_select_for_restore", ojson::object());
  if (!selected.ok) return 1;
  Reply prepared = bench::call(app, "backup_prepare_restore", {{"token", selected.value["token"]}, {"credential", nullptr}});
  if (!prepared.ok) {
    std::fprintf(stderr, "prepare failed: %s\n", prepared.value.dump().c_str());
    return 1;
  }
  Reply committed = bench::call(app, "backup_commit_restore", {{"token", prepared.value["token"]}});
  if (!committed.ok) {
    std::fprintf(stderr, "commit failed: %s\n", committed.value.dump().c_str());
    return 1;
  }
  if (seconds != nullptr) *seconds = std::chrono::duration<double>(Clock::now() - started).count();
  return 0;
}

// Runs `work` in a child process; its wall time in seconds and peak RSS in KiB.
template <class F>
bool in_child(F work, double& seconds, long& max_rss_kib) {
  const auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) _exit(work());
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  max_rss_kib = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--gen") return generate(argv[2], std::strtoull(argv[3], nullptr, 10));
  if (argc > 2 && std::string(argv[1]) == "--backup") return run_backup(argv[2]);
  if (argc > 2 && std::string(argv[1]) == "--restore") return run_restore(argv[2]);
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2048;
  char tmpl[] = "/tmp/qaderly-bench-backup-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 1;
  const fs::path dir = tmpl;
  const fs::path data = dir / "TavriloVandi";
  double gen_s = 0, backup_s = 0, bare_s = 0;
  long rss = 0, ignored = 0;
  if (!in_child([&] { return generate(dir, mib); }, gen_s, ignored)) return 1;
  std::printf("generated in %.1f s\n", gen_s);

  if (!in_child([&] { return run_backup(dir); }, backup_s, rss)) return 1;

  const std::string bare = "cd '" + data.string() + "' && zip -6 -q -r '" + (dir / "bare.zip").string() +
                           "' tavrilo.sqlite attachments && openssl enc -chacha20 -K " + std::string(64, '1') +
                           " -iv " + std::string(32, '2') + " -in '" + (dir / "bare.zip").string() + "' -out '" +
                           (dir / "bare.enc").string() + "'";
  if (!in_child([&] { return std::system(bare.c_str()) == 0 ? 0 : 1; }, bare_s, ignored)) return 1;

  std::printf("backup_create (with verification): %.1f s, peak resident memory %.1f MiB\n", backup_s,
              static_cast<double>(rss) / 1024.0);
  std::printf("zip -6 + openssl enc -chacha20:     %.1f s\n", bare_s);
  std::printf("ratio: %.2f\n", backup_s / bare_s);
  std::fflush(stdout);

  // Restoring that backup, beside the bare reverse: openssl enc -d of the same
  // archive's ciphertext and unzip of the archive, each flushed to disk once.
  // The child's own measure of its restore steps, in memory shared with it.
  auto* steps_s = static_cast<double*>(
      ::mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (steps_s == MAP_FAILED) return 1;
  *steps_s = 0;
  double restore_s = 0, unbare_s = 0;
  long restore_rss = 0;
  if (!in_child([&] { return run_restore(dir, steps_s); }, restore_s, restore_rss)) return 1;
  const std::string unbare = "cd '" + dir.string() + "' && openssl enc -d -chacha20 -K " + std::string(64, '1') +
                             " -iv " + std::string(32, '2') + " -in bare.enc -out bare-out.zip && unzip -q bare-out.zip -d bare-out && sync -f bare-out";
  if (!in_child([&] { return std::system(unbare.c_str()) == 0 ? 0 : 1; }, unbare_s, ignored)) return 1;
  std::printf("restore (select, prepare, commit): %.1f s, peak resident memory %.1f MiB\n", *steps_s,
              static_cast<double>(restore_rss) / 1024.0);
  std::printf("  with the process, its unlock:     %.1f s\n", restore_s);
  std::printf("openssl enc -d + unzip:             %.1f s\n", unbare_s);
  std::printf("ratio: %.2f\n", *steps_s / unbare_s);
  fs::remove_all(dir);
  return 0;
}
