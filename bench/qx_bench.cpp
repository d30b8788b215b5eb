// qx-bench: what the database layer costs a command, beside the same work done bare.
//
//  1. open + key + check of the vault for one command (open_vault_database) on a
//     database of realistic size, against a plain SQLCipher open, raw key and
//     first read;
//  2. folding and natural-sorting 50,000 names (stable_sort_natural), against
//     std::stable_sort on keys folded beforehand.
//
// Each figure is the median of several runs; the ratio is ours / bare.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/secret.h"
#include "db/connection.h"
#include "db/database.h"
#include "db/text_fold.h"

namespace {

using namespace tavrilo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 20'000;
constexpr int kCases = 50'000;
constexpr int kNames = 50'000;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "qx-bench: %s\n", what.c_str());
  std::exit(1);
}

// die never returns, so the code after a check may dereference the result at once.
template <class R>
void check(const R& r, const char* what) {
  if (!r.ok()) die(std::string(what) + ": " + r.error().display());
}

// Times each run of work by itself and returns the middle one after sorting, so a few slow
// outliers do not move the figure. With an even count it takes the upper of the two middle values:
// 300 runs give times[150], 15 runs give times[7]. runs must be at least 1, since an empty vector
// has no middle. Whatever the callback destroys on leaving, such as a connection or a copied
// vector, is inside the measured time.
double median_ms(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Names as an office types them: Arabic with and without marks and hamza forms,
// Latin in mixed case, sometimes with numbers.
class NameMaker {
 public:
  std::string next() {
    static const std::vector<std::string> ar_first = {
        "محمد", "محمّد", "أحمد", "احمد", "محمود", "مصطفى", "إبراهيم", "عبد الله", "يوسف", "عمر", "علي", "حسن",
        "حسين", "خالد", "طارق", "سامي", "آمنة", "فاطمة", "مريم", "زينب", "نور", "هدى", "سلمى", "ليلى", "رحمة",
        "أسماء", "إيمان", "شركة النيل", "مؤسسة الأمل"};
    static const std::vector<std::string> ar_last = {"السيد", "عبد الرحمن", "الشافعي", "المصري", "حسنين",
                                                     "عبد العزيز", "النجار", "الفقي", "منصور", "سليمان",
                                                     "إسماعيل", "عبدالمنعم", "الجمّال"};
    static const std::vector<std::string> la_first = {"John", "Mary", "Ahmed", "Omar", "Sarah", "Peter", "Laila",
                                                      "Youssef", "Nadia", "Karim", "Mona", "Client"};
    static const std::vector<std::string> la_last = {"Smith", "Hassan", "Mansour", "El-Sayed", "Farouk", "Adel",
                                                     "Brown", "Nasser", "GHALY", "Trading Co."};
    auto pick = [&](const std::vector<std::string>& v) { return v[rng_() % v.size()]; };
    std::string name;
    if (rng_() % 10 < 6) {
      name = pick(ar_first) + " " + pick(ar_first) + " " + pick(ar_last);
      // One Arabic name in eight gets a number whose first digit may be Arabic-Indic and the rest
      // Western: a draw of 17 gives "٢17" or "317".
      if (rng_() % 8 == 0) name += " " + std::string(rng_() % 2 ? "٢" : "3") + std::to_string(rng_() % 40);
    } else {
      name = pick(la_first) + " " + pick(la_last);
      if (rng_() % 6 == 0) name += " " + std::to_string(rng_() % 120);
    }
    if (rng_() % 20 == 0) name = "  " + name + " ";  // stray spaces
    return name;
  }
  std::mt19937& rng() { return rng_; }

 private:
  // The fixed seed makes the program draw the same numbers each time it runs, so figures from two
  // runs are taken on the same names.
  std::mt19937 rng_{20260309};
};

// The raw key form SQLCipher takes: x'<64 hex digits>'.
std::string raw_key_text(const DataKey& key) {
  static const char* hex = "0123456789abcdef";
  std::string text = "x'";
  // High half of the byte first: 0xa7 becomes "a7". SQLCipher uses a key in this form as it is and
  // skips the passphrase derivation, which would otherwise add its cost to each open.
  for (std::uint8_t b : key.bytes()) {
    text.push_back(hex[b >> 4]);
    text.push_back(hex[b & 15]);
  }
  text += "'";
  return text;
}

// A bare connection: open, raw key, first read. Memory security stays off.
sqlite3* bare_open(const fs::path& path, const std::string& key_text) {
  sqlite3* raw = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is an error, so main creates it first. NOMUTEX
  // leaves the handle without its own lock: one thread at a time may use it.
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    die("bare open failed");
  sqlite3_key_v2(raw, "main", key_text.data(), static_cast<int>(key_text.size()));
  // Setting the key does not test it; SQLCipher first decrypts a page when a statement reads the
  // schema, so a wrong key shows up here.
  if (sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
    die("bare read failed");
  return raw;
}

void fill(db::Connection& c, NameMaker& names) {
  // One transaction for all 190,000 inserts (two per client, three per case); otherwise SQLite
  // would commit after each one. The schema must already be in place.
  auto tx = c.begin_transaction();
  check(tx, "begin");
  const std::string now = db::format_timestamp_now();
  std::vector<std::string> client_ids;
  client_ids.reserve(kClients);
  {
    auto client = c.prepare(
        "INSERT INTO clients (id, internal_number, full_name, national_id, primary_phone, normalized_phone, "
        "address, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)");
    auto index = c.prepare(
        "INSERT INTO search_index (entity_type, entity_id, title, subtitle, normalized_text, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    check(client, "prepare client");
    check(index, "prepare index");
    for (int i = 0; i < kClients; ++i) {
      const std::string id = new_uuid_v4();
      const std::string name = names.next();
      // 10,000,000 plus a draw of at most 89,999,998 always has eight digits, so each phone has
      // eleven. It is plain ASCII digits, which is why the same text also serves as
      // normalized_phone.
      const std::string phone = "010" + std::to_string(10'000'000 + static_cast<int>(names.rng()() % 89'999'999));
      check(client->execute(id, "C-" + std::to_string(i + 1), name, std::to_string(29'000'000'000'000LL + i), phone,
                            phone, "شارع التحرير، القاهرة", now),
            "insert client");
      check(index->execute("CLIENT", id, name, phone, db::normalize_search_text(name + " " + phone), now),
            "insert index");
      client_ids.push_back(id);
    }
    auto kase = c.prepare(
        "INSERT INTO cases (id, internal_number, official_number, official_year, case_type, court_name, status, "
        "subject, created_at, updated_at, judicial_year) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, ?10)");
    auto link = c.prepare(
        "INSERT INTO case_clients (case_id, client_id, legal_capacity, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?4)");
    check(kase, "prepare case");
    check(link, "prepare link");
    for (int i = 0; i < kCases; ++i) {
      const std::string id = new_uuid_v4();
      const std::string number = (i % 3 == 0 ? "ق-" : "K-") + std::to_string(2000 + i % 25) + "/" + std::to_string(i);
      check(kase->execute(id, number, std::to_string(i % 9000 + 1), 2000 + i % 25, "مدني", "محكمة جنوب القاهرة",
                          i % 7 == 0 ? "CLOSED" : "ACTIVE", "نزاع على عقد إيجار", now, 60 + i % 30),
            "insert case");
      // Going round the client list, 50,000 cases over 20,000 clients give the first 10,000
      // clients three cases each and the rest two.
      check(link->execute(id, client_ids[static_cast<std::size_t>(i) % client_ids.size()], "مدعي", now),
            "insert link");
      check(index->execute("CASE", id, number, "نزاع على عقد إيجار", db::normalize_search_text(number + " مدني"), now),
            "insert index");
    }
  }
  check(tx->commit(), "commit");
}

}  // namespace

int main() {
  std::string tmpl = (fs::temp_directory_path() / "qx-bench-XXXXXX").string();
  // mkdtemp writes the final name over the X's in tmpl, so dir may be taken from it only
  // afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) die("mkdtemp failed");
  const fs::path dir = tmpl;
  const fs::path path = dir / "tavrilo.sqlite";
  const DataKey key = DataKey::random();
  const std::string key_text = raw_key_text(key);
  NameMaker names;

  // Built through a bare connection so that SQLCipher's process-wide memory
  // security is still off when the bare figures are taken.
  {
    // "x" makes fopen fail if the file exists. SQLite accepts an empty file as an empty database,
    // and as the key is set before the first write, the pages are encrypted from the start.
    std::FILE* f = std::fopen(path.c_str(), "wx");
    if (f == nullptr) die("cannot create the database file");
    std::fclose(f);
    db::Connection c(bare_open(path, key_text));
    check(c.execute_batch("PRAGMA foreign_keys = ON"), "foreign keys");
    check(db::run_migrations(c), "migrations");
    fill(c, names);
  }
  const double mib = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
  std::printf("database: %d clients (Arabic and Latin names), %d cases, %d case links, %d search entries; %.1f MiB\n\n",
              kClients, kCases, kCases, kClients + kCases, mib);

  constexpr int kOpenRuns = 300;
  // Has to run before the first open_vault_database: the memory security setting that call leaves
  // behind holds for the whole process and would weigh on these runs too. Both sides include
  // closing the connection in the time.
  const double bare = median_ms(kOpenRuns, [&] { sqlite3_close_v2(bare_open(path, key_text)); });
  const double ours = median_ms(kOpenRuns, [&] {
    auto c = db::open_vault_database(path, key);
    check(c, "open_vault_database");
  });
  const double bare_secure = median_ms(kOpenRuns, [&] { sqlite3_close_v2(bare_open(path, key_text)); });
  std::printf("open + key + check for one command (median of %d):\n", kOpenRuns);
  std::printf("  open_vault_database                      %8.3f ms\n", ours);
  std::printf("  bare SQLCipher open + raw key + read     %8.3f ms   ratio %.2f\n", bare, ours / bare);
  std::printf("  bare, with cipher_memory_security on     %8.3f ms   ratio %.2f\n\n", bare_secure, ours / bare_secure);

  struct Row {
    std::string name;
    int position;
  };
  std::vector<Row> rows;
  rows.reserve(kNames);
  for (int i = 0; i < kNames; ++i) rows.push_back({names.next(), i});
  std::vector<std::string> folded;
  folded.reserve(kNames);
  for (const Row& r : rows) folded.push_back(db::normalize_search_text(r.name));

  constexpr int kSortRuns = 15;
  // Each run sorts a fresh copy, because a second sort of the same vector would start from sorted
  // input; the copy is timed on both sides. The explicit string_view return type keeps the lambda
  // from copying the name each time it is called.
  const double sort_ours = median_ms(kSortRuns, [&] {
    std::vector<Row> copy = rows;
    db::stable_sort_natural(copy, [](const Row& r) -> std::string_view { return r.name; });
  });
  // Compares the folded bytes as they are, so "10" comes before "9" here; folding was done above,
  // outside the timing.
  const double sort_bare = median_ms(kSortRuns, [&] {
    std::vector<std::string> copy = folded;
    std::stable_sort(copy.begin(), copy.end());
  });
  // Works on the unfolded names, so the cost of folding grows with the number of comparisons, not
  // of names; with three runs the middle is times[1].
  const double sort_refold = median_ms(3, [&] {
    std::vector<Row> copy = rows;
    std::stable_sort(copy.begin(), copy.end(),
                     [](const Row& a, const Row& b) { return db::compare_natural(a.name, b.name) < 0; });
  });
  std::printf("fold + natural sort of %d names (median of %d):\n", kNames, kSortRuns);
  std::printf("  stable_sort_natural (fold once, sort)    %8.3f ms\n", sort_ours);
  std::printf("  std::stable_sort on pre-folded keys      %8.3f ms   ratio %.2f\n", sort_bare, sort_ours / sort_bare);
  std::printf("  (folding inside every comparison         %8.3f ms)\n", sort_refold);

  std::error_code ec;
  // The error_code form does not throw, so a directory that cannot be removed leaves the exit
  // status at 0.
  fs::remove_all(dir, ec);
  return 0;
}
