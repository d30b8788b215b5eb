// Unlock on a vault of office size, beside one Argon2id derivation with the
// new-file costs: how much of an unlock is the deliberate cost of the password.
//
//   build/bin/qx-bench-unlock [runs]
//
// The vault holds 20,000 clients and 50,000 cases with their search index rows,
// the same office size as qx-bench.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "bench/office.h"
#include "db/database.h"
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

}  // namespace

int main(int argc, char** argv) {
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
