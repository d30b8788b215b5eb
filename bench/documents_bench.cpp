// Documents at office scale, each beside the bare work in one run:
//   - adding one large document through attachment_select_source and
//     attachment_add (streamed copy, flush, read-back digest, commit) beside
//     `cp` followed by `sha256sum` of the same file, with the peak resident
//     memory of the process before and after;
//   - attachment_list of 10,000 rows (--stress: 100,000) through the
//     dispatcher beside its bare statement (the repository's SELECT on a
//     connection opened once and kept, every row written as JSON text).
//
//   build/bin/qx-bench-documents [--stress] [MiB, default 1024; 0: no add] [runs, default 3]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/dispatch_harness.h"
#include "db/connection.h"
#include "repositories/document_repository.h"

using namespace tavrilo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// ru_maxrss is a high-water mark, in KiB on Linux, so it never falls: a later reading grows only
// when the process passes its earlier peak. RUSAGE_SELF leaves out children, so cp and sha256sum
// don't count.
long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The xorshift state runs on from block to block, so the blocks differ, while the fixed seed gives
// the same file on every run. The seed must not be zero, because xorshift would then yield only
// zeros.
void write_random_file(const fs::path& path, std::uint64_t mib) {
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 20, '\0');
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t i = 0; i < mib; ++i) {
    // A block is 1,048,576 bytes, a multiple of 8, so the last step writes at 1,048,568 and leaves
    // no tail unfilled.
    for (std::size_t j = 0; j + 8 <= block.size(); j += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(block.data() + j, &x, 8);
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }


}  // namespace

int main(int argc, char** argv) {
  const bool stress = bench::take_flag(argc, argv, "--stress");
  // Text without a leading number parses as 0, which skips the large document just as an explicit
  // 0 does.
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const int documents = stress ? 100'000 : 10'000;
  bench::BenchBackEnd back;
  // Both halves hang their attachments on this one client, so it must exist before either starts.
  const ojson client =
      back.call_ok("client_create", {{"input", {{"internalNumber", "C-1"}, {"fullName", "Bench Client"}, {"confirmDuplicate", true}}}});
  const std::string client_id = client["id"];

  // One large document.
  if (mib > 0) {
    const fs::path work = fs::temp_directory_path() / ("qx-bench-documents-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path source = work / "scan.pdf";
    write_random_file(source, mib);
    // Read after the source file is generated, so that the generator's own memory is already in
    // the peak.
    const long rss_before = peak_rss_kib();
    double ours_total = 0, bare_total = 0;
    std::vector<double> ours, bare;
    for (int i = 0; i < runs; ++i) {
      const fs::path copy = work / "copy.pdf";
      auto start = Clock::now();
      // sync -f makes the bare side pay for flushing its copy too, and && lets any failing step
      // fail the whole command.
      const std::string command = "cp '" + source.string() + "' '" + copy.string() + "' && sync -f '" + copy.string() +
                                  "' && sha256sum '" + copy.string() + "' > /dev/null";
      if (std::system(command.c_str()) != 0) bench::die("cp or sha256sum failed");
      bare.push_back(seconds_since(start));
      fs::remove(copy);

      // The answer must be queued before attachment_select_source asks for a file.
      back.shell().queue_dialog(DialogAnswer{DialogAnswer::Kind::Chosen, {source}});
      const std::string token = back.call_ok("attachment_select_source")["sourceToken"];
      // The clock restarts once the token is in hand, so the figure covers attachment_add alone.
      start = Clock::now();
      const ojson record = back.call_ok(
          "attachment_add", {{"input", {{"clientId", client_id}, {"sourceToken", token}, {"category", "OTHER"}}}});
      ours.push_back(seconds_since(start));
      // Removed outside the timing, as the bare copy is, so that documents don't pile up from run
      // to run.
      back.call_ok("attachment_remove", {{"id", record["id"]}});
    }
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    // The median of the sorted times: index 1 of 3 runs, or the upper middle one, index 2, of 4.
    ours_total = ours[ours.size() / 2];
    bare_total = bare[bare.size() / 2];
    std::printf("attachment_add, %llu MiB: %.2f s; cp + sync + sha256sum: %.2f s; ratio %.2f\n",
                static_cast<unsigned long long>(mib), ours_total, bare_total, ours_total / bare_total);
    std::printf("peak resident memory: %ld KiB before the adds, %ld KiB after (%+ld KiB)\n", rss_before, peak_rss_kib(),
                peak_rss_kib() - rss_before);
    fs::remove_all(work);
  }

  // The rows for the list.
  {
    db::Connection conn = bench::bare_open(back.database(), back.key());
    // One transaction for all the rows spares a commit per insert.
    if (!conn.execute_batch("BEGIN").ok()) bench::die("begin");
    // ?4 fills both the stored name and the relative path, and ?8 both timestamps. Only rows are
    // written here, no document files.
    auto st = conn.prepare(
        "INSERT INTO attachments (id, client_id, original_filename, stored_filename, relative_path, file_size_bytes, "
        "sha256, category, description, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6, 'CASE_FILE', "
        "?7, ?8, ?8)");
    if (!st.ok()) bench::die("prepare insert");
    for (int i = 0; i < documents; ++i) {
      // 36 characters and the terminator: i = 1 gives 00000001-0000-4000-8000-000000000001.
      char id[37];
      std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012d", i, i);
      char at[32];
      // Days stop at 28, so every month gets a valid date: i = 61 gives month 02, day 06 and the
      // time 10:01:01.
      std::snprintf(at, sizeof at, "2026-%02d-%02dT10:%02d:%02dZ", 1 + i % 12, 1 + i % 28, i % 60, (i / 60) % 60);
      const std::string stored = std::string(id) + ".pdf";
      if (!st->execute(std::string(id), client_id, "محضر جلسة رقم " + std::to_string(i) + ".pdf", stored,
                       static_cast<std::int64_t>(1000 + i), std::string(64, 'a'), "نسخة موقعة من العقد", std::string(at))
               .ok())
        bench::die("insert");
    }
    if (!conn.execute_batch("COMMIT").ok()) bench::die("commit");
  }
  // The filling connection has left its scope by now, so the back end reopens on the finished
  // rows.
  back.reopen();
  const DataKey key = back.key();
  const std::string list_sql = attachment_list_sql({});
  const std::string name = "attachment_list, " + std::to_string(documents) + " rows";
  // Run counts below 5 become 15 here: the default 3 times the list 15 times, while 7 stays 7.
  bench::compare(name.c_str(), runs < 5 ? 15 : runs,
                 [&] { back.answer("attachment_list", {{"input", ojson::object()}}); },
                 [&] { bench::bare_answer(bench::kept_bare(back.database(), key), list_sql.c_str()); });
  return 0;
}
