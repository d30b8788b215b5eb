/*
 * Fills a database with a made-up law office whose contents depend on a seed and a scale.
 * generate_records writes clients, cases with their links and opponents, and powers of attorney,
 * and returns the ids and counts that later steps need; generate_money then takes that result and
 * adds fees, payments and expenses for the same cases and clients. Each works in one transaction
 * on a schema that must already exist, and draws its values from one seeded Maker, so an added or
 * removed draw changes the values after it. The first error ends the process.
 */
#include "records_generator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

namespace tavrilo::bench {
namespace {

[[noreturn]] void fail(const char* what, const AppError& e) {
  std::fprintf(stderr, "records generator: %s: %s\n", what, e.display().c_str());
  std::exit(1);
}

template <class R>
void check(const R& r, const char* what) {
  if (!r.ok()) fail(what, r.error());
}

// Source of the made-up values, all drawn from one generator. person and phone take more or fewer
// draws according to what they choose, so calls cannot be reordered without changing later rows.
class Maker {
 public:
  explicit Maker(std::uint32_t seed) : rng_(seed) {}

  std::uint32_t next() { return rng_(); }
  // True when a draw of 0 to 99 is below percent: chance(85) holds for 0 to 84, chance(0) never
  // and chance(100) always.
  bool chance(int percent) { return static_cast<int>(rng_() % 100) < percent; }
  // v must not be empty. The result refers into v, so it is valid only as long as v is left
  // unchanged.
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[rng_() % v.size()];
  }

  // A UUID v4 text from the generator, so that every run writes the same ids.
  std::string uuid() {
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 32; ++i) {
      // One draw per digit, of which the low four bits are kept. Digit 12 is forced to the
      // version, 4, and digit 16 to the variant, 8 to b: a draw of 13 gives 8 | 1 = 9. The hyphens
      // follow digits 7, 11, 15 and 19, counted from zero, for the 8-4-4-4-12 layout.
      unsigned v = rng_() & 15u;
      if (i == 12) v = 4;
      if (i == 16) v = 8 | (v & 3u);
      s.push_back(hex[v]);
      if (i == 7 || i == 11 || i == 15 || i == 19) s.push_back('-');
    }
    return s;
  }

  std::string person() {
    static const std::vector<std::string> ar_first = {
        "محمد", "محمّد", "أحمد", "احمد", "محمود", "مصطفى", "إبراهيم", "عبد الله", "يوسف", "عمر", "علي", "حسن",
        "حسين", "خالد", "طارق", "سامي", "آمنة", "فاطمة", "مريم", "زينب", "نور", "هدى", "سلمى", "ليلى", "رحمة",
        "أسماء", "إيمان", "يحيى", "مُنى", "هالة"};
    static const std::vector<std::string> ar_last = {"السيد", "عبد الرحمن", "الشافعي", "المصري", "حسنين",
                                                     "عبد العزيز", "النجار", "الفقي", "منصور", "سليمان",
                                                     "إسماعيل", "عبدالمنعم", "الجمّال", "عيسى"};
    static const std::vector<std::string> la_first = {"John", "Mary", "Ahmed", "Omar", "Sarah", "Peter", "Laila",
                                                      "Youssef", "Nadia", "Karim", "Mona", "Hany"};
    static const std::vector<std::string> la_last = {"Smith", "Hassan", "Mansour", "El-Sayed", "Farouk", "Adel",
                                                     "Brown", "Nasser", "GHALY", "Tawfik"};
    static const std::vector<std::string> companies = {"شركة النيل للمقاولات", "مؤسسة الأمل", "شركة الدلتا، فرع طنطا",
                                                       "Delta Trading Co.", "Cairo Foods S.A.E."};
    std::string name;
    const auto kind = rng_() % 100;
    if (kind < 62) {
      name = pick(ar_first) + " " + pick(ar_first) + " " + pick(ar_last);
    } else if (kind < 92) {
      name = pick(la_first) + " " + pick(la_last);
    } else {
      name = pick(companies);
    }
    if (chance(12)) name += " " + std::to_string(rng_() % 60);
    if (chance(4)) name = "  " + name + " ";
    return name;
  }

  std::string phone() {
    // "01", a digit from 0 to 2 and eight more digits: eleven in all, which the fixed cuts below
    // rely on.
    std::string digits = "01" + std::to_string(rng_() % 3) + std::to_string(10'000'000 + rng_() % 89'999'999);
    if (chance(30)) {  // typed in Arabic-Indic digits, with spaces
      static const char* ar[] = {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"};
      std::string out;
      for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i == 3 || i == 7) out += ' ';
        out += ar[digits[i] - '0'];
      }
      return out;
    }
    // Reached only by the 70% that were not written in Arabic-Indic digits, so about 21% of phones
    // have hyphens and 49% are bare digits.
    if (chance(30)) return digits.substr(0, 3) + "-" + digits.substr(3, 4) + "-" + digits.substr(7);
    return digits;
  }

 private:
  std::mt19937 rng_;
};

}  // namespace

GeneratedRecords generate_records(db::Connection& conn, const RecordsScale& scale, std::uint32_t seed) {
  Maker m(seed);
  GeneratedRecords out;
  const std::string now = "2026-12-01T09:00:00Z";
  // All the rows go into one transaction, committed near the end; a failed insert exits before
  // that, so no half-filled office is kept.
  auto tx = conn.begin_transaction();
  check(tx, "begin");

  static const std::vector<std::string> streets = {"شارع التحرير، القاهرة", "12 Nile St., Giza",
                                                   "ميدان الجيش، المنصورة", "شارع البحر، الإسكندرية"};
  auto client = conn.prepare(
      "INSERT INTO clients (id, internal_number, full_name, national_id, primary_phone, normalized_phone, email, "
      "address, notes, archived_at, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)");
  check(client, "prepare client");
  // Kept in step with out.client_ids, so that one index gives both a client's id and its name when
  // the busy client is chosen.
  std::vector<std::string> names;
  for (int i = 0; i < scale.clients; ++i) {
    const std::string id = m.uuid();
    const std::string name = m.person();
    // phone is the text as typed and key its digits alone; either both are set or both are null.
    std::optional<std::string> phone;
    std::optional<std::string> key;
    if (m.chance(85)) {
      phone = m.phone();
      std::string digits;
      for (std::size_t k = 0; k < phone->size(); ++k) {
        const unsigned char c = static_cast<unsigned char>((*phone)[k]);
        if (c >= '0' && c <= '9') digits.push_back(static_cast<char>(c));
        // Arabic-Indic digits are two bytes, D9 A0..A9: the key folds them.
        if (c == 0xD9 && k + 1 < phone->size()) {
          const unsigned char d = static_cast<unsigned char>((*phone)[k + 1]);
          // D9 A3 gives '3'. k is not moved past the second byte: on the next round that byte is
          // neither an ASCII digit nor D9, so it is passed over. Spaces and hyphens fall away in
          // the same manner.
          if (d >= 0xA0 && d <= 0xA9) digits.push_back(static_cast<char>('0' + (d - 0xA0)));
        }
      }
      key = digits;
    }
    std::optional<std::string> archived;
    if (m.chance(8)) {
      archived = "2026-06-0" + std::to_string(1 + i % 9) + "T10:00:00Z";
      ++out.archived_clients;
    }
    check(client->execute(id, (i % 4 == 0 ? "م-" : "C-") + std::to_string(i + 1), name,
                          m.chance(70) ? std::optional<std::string>(std::to_string(28'000'000'000'000LL + i * 7919LL))
                                       : std::nullopt,
                          phone, key,
                          m.chance(30) ? std::optional<std::string>("client" + std::to_string(i) + "@example.eg")
                                       : std::nullopt,
                          m.chance(60) ? std::optional<std::string>(m.pick(streets)) : std::nullopt,
                          m.chance(25) ? std::optional<std::string>("يفضل التواصل صباحًا") : std::nullopt, archived,
                          now),
          "insert client");
    out.client_ids.push_back(id);
    if (!archived) out.active_client_ids.push_back(id);
    names.push_back(name);
  }

  static const std::vector<std::string> courts = {"محكمة جنوب القاهرة الابتدائية", "محكمة استئناف القاهرة",
                                                  "محكمة الجيزة الابتدائية", "محكمة النقض", "Alexandria Economic Court"};
  static const std::vector<std::string> types = {"مدني", "إيجارات", "أحوال شخصية", "عمالي", "تجاري", "جنح"};
  static const std::vector<std::string> degrees = {"FIRST_INSTANCE", "APPEAL", "CASSATION", "OTHER"};
  static const std::vector<std::string> statuses = {"ACTIVE", "ACTIVE", "ACTIVE", "SUSPENDED", "CLOSED"};
  auto kase = conn.prepare(
      "INSERT INTO cases (id, internal_number, official_number, official_year, case_type, litigation_degree, "
      "court_name, circuit_name, status, filed_on, subject, archived_at, created_at, updated_at, judicial_year) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?13, ?14)");
  auto link = conn.prepare(
      "INSERT OR IGNORE INTO case_clients (case_id, client_id, legal_capacity, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?4)");
  auto opponent = conn.prepare(
      "INSERT INTO case_opponents (id, case_id, full_name, lawyer_name, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?5)");
  check(kase, "prepare case");
  check(link, "prepare link");
  check(opponent, "prepare opponent");
  std::map<std::size_t, int> cases_of;
  for (int i = 0; i < scale.cases; ++i) {
    const std::string id = m.uuid();
    // Decides the official number and the official year together, so a case has both or neither.
    // The judicial year needs it as well and is then set for 40%, which is about 32% of all cases.
    const bool official = m.chance(80);
    const int year = 2005 + static_cast<int>(m.next() % 21);
    std::optional<std::string> archived;
    if (m.chance(10)) {
      archived = "2026-05-1" + std::to_string(i % 10) + "T08:30:00Z";
      ++out.archived_cases;
    }
    // i + 1 keeps the number distinct whatever the year: i = 3 in 2011 gives "ق-2011/4". The
    // filing date uses months 01 to 09, as the "-0" in front leaves room for one digit only.
    check(kase->execute(id, (i % 3 == 0 ? "ق-" : "K-") + std::to_string(year) + "/" + std::to_string(i + 1),
                        official ? std::optional<std::string>(std::to_string(1 + m.next() % 9000)) : std::nullopt,
                        official ? std::optional<std::int64_t>(year) : std::nullopt, m.pick(types),
                        m.chance(70) ? std::optional<std::string>(m.pick(degrees)) : std::nullopt, m.pick(courts),
                        m.chance(50) ? std::optional<std::string>("الدائرة " + std::to_string(1 + m.next() % 40))
                                     : std::nullopt,
                        m.pick(statuses), std::to_string(year) + "-0" + std::to_string(1 + m.next() % 9) + "-15",
                        "نزاع على عقد إيجار", archived,
                        now, official && m.chance(40) ? std::optional<std::int64_t>(60 + m.next() % 30) : std::nullopt),
          "insert case");
    // One to three clients; a fifth of the clients get most of the cases.
    const int n = 1 + static_cast<int>(m.next() % 100 < 70 ? 0 : m.next() % 3);
    for (int k = 0; k < n; ++k) {
      // Besides the 60% drawn from the first fifth, a fifth of the other 40% land there too: about
      // 68% in all. There must be at least five clients, or size() / 5 would be 0, which the %
      // below cannot take.
      const std::size_t pool = m.chance(60) ? out.client_ids.size() / 5 : out.client_ids.size();
      const std::size_t c = m.next() % pool;
      check(link->execute(id, out.client_ids[c], k == 0 ? "مدعي" : "مدعى عليه", now), "insert link");
      // The same client may be drawn twice for one case. changes() is 0 when the insert was
      // ignored, so a pair enters case_clients once; generate_money draws its payers from that
      // list.
      if (conn.changes() > 0) out.case_clients.emplace_back(id, out.client_ids[c]);
      ++cases_of[c];
    }
    for (int k = 0, o = static_cast<int>(m.next() % 3); k < o; ++k) {
      check(opponent->execute(m.uuid(), id, m.person(),
                              m.chance(50) ? std::optional<std::string>("أ. " + m.person()) : std::nullopt, now),
            "insert opponent");
      ++out.opponents;
    }
    out.case_ids.push_back(id);
  }

  // One active power of attorney per client at most (the schema's rule): the
  // active ones take distinct clients; archived ones may share them, and most
  // name two or three, so that the office has about 2,500 client links for its
  // 2,000 powers of attorney. Creation times spread over the year, some equal,
  // so that the current power of attorney of a client is a real choice.
  auto poa = conn.prepare(
      "INSERT INTO powers_of_attorney (id, internal_sequence, official_number, issue_year, issue_date, "
      "notary_office, notes, archived_at, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)");
  auto poa_client = conn.prepare(
      "INSERT OR IGNORE INTO power_of_attorney_clients (power_of_attorney_id, client_id, created_at) "
      "VALUES (?1, ?2, ?3)");
  auto lawyer = conn.prepare(
      "INSERT INTO power_of_attorney_lawyers (id, power_of_attorney_id, full_name, bar_number, created_at, "
      "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5)");
  check(poa, "prepare poa");
  check(poa_client, "prepare poa client");
  check(lawyer, "prepare lawyer");
  static const std::vector<std::string> offices = {"مكتب توثيق الشهر العقاري بالجيزة", "مكتب توثيق شبرا",
                                                   "Heliopolis notary office"};
  for (int i = 0; i < scale.powers_of_attorney; ++i) {
    const std::string id = m.uuid();
    // Past scale.clients the walk over the clients below starts again, and a second active power
    // of attorney for the same client would break the rule. With 100 clients, i = 100 comes back
    // to the first one and is therefore archived.
    const bool archived = m.chance(15) || i >= scale.clients;
    const int year = 2010 + static_cast<int>(m.next() % 16);
    // The month follows i % 12 and the day changes every 12 rows: i = 13 gives 2026-02-02. The
    // pattern repeats after 108 rows, which is where the equal times come from.
    const std::string created = "2026-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(1 + i % 12) + "-0" +
                                std::to_string(1 + (i / 12) % 9) + "T09:00:00Z";
    check(poa->execute(id, "ت-" + std::to_string(i + 1), std::to_string(100 + m.next() % 5000) + " ب", year,
                       m.chance(60) ? std::optional<std::string>(std::to_string(year) + "-03-1" +
                                                                 std::to_string(m.next() % 10))
                                    : std::nullopt,
                       m.pick(offices),
                       m.chance(20) ? std::optional<std::string>("توكيل عام قضايا") : std::nullopt,
                       archived ? std::optional<std::string>("2026-11-01T12:00:00Z") : std::nullopt, created),
          "insert poa");
    const std::string& own = out.client_ids[static_cast<std::size_t>(i) % out.client_ids.size()];
    check(poa_client->execute(id, own, created), "insert poa client");
    ++out.power_of_attorney_links;
    if (archived) {
      // Below scale.clients each client comes up once as own, so it enters this list at most once.
      // The extra links made below go to archived powers of attorney only and cannot give it an
      // active one.
      if (i < scale.clients) out.clients_without_active_power_of_attorney.push_back(own);
      for (int k = 0, extra = 1 + static_cast<int>(m.next() % 2); k < extra; ++k) {
        check(poa_client->execute(id, out.client_ids[m.next() % out.client_ids.size()], created), "insert poa client");
        out.power_of_attorney_links += static_cast<int>(conn.changes());
      }
    }
    for (int k = 0, n = static_cast<int>(m.next() % 3); k < n; ++k)
      check(lawyer->execute(m.uuid(), id, "أ. " + m.person(),
                            m.chance(70) ? std::optional<std::string>(std::to_string(10'000 + m.next() % 90'000))
                                         : std::nullopt,
                            created),
            "insert lawyer");
    out.power_of_attorney_ids.push_back(id);
  }
  check(tx->commit(), "commit");

  // The busy client: active, with a power of attorney, on the most cases among the first hundred.
  std::size_t best = 0;
  // Starting at -1 lets an active client without cases be chosen when there is no better one; with
  // > the earliest of equals is kept. If none of the first hundred is active, best stays 0.
  int most = -1;
  const std::set<std::string> active(out.active_client_ids.begin(), out.active_client_ids.end());
  for (std::size_t c = 0; c < std::min<std::size_t>(100, out.client_ids.size()); ++c)
    if (active.contains(out.client_ids[c]) && cases_of[c] > most) most = cases_of[c], best = c;
  out.busy_client_id = out.client_ids[best];
  out.busy_client_name = names[best];
  return out;
}

// Adds the money rows to an office made by generate_records in the same database. records must
// hold at least one case link and scale.payments be at least 1: payments and expenses are drawn
// from the links, and the busiest case and client are looked up in the payment counts at the end.
GeneratedMoney generate_money(db::Connection& conn, const GeneratedRecords& records, const MoneyScale& scale,
                              std::uint32_t seed) {
  Maker m(seed);
  GeneratedMoney out;
  const std::string now = "2026-12-01T09:00:00Z";
  auto tx = conn.begin_transaction();
  check(tx, "begin money");
  auto two = [](unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  // A day of the last seven years; the 28th at most, so every month has it.
  auto real_date = [&] { return std::to_string(2020 + m.next() % 7) + "-" + two(1 + m.next() % 12) + "-" + two(1 + m.next() % 28); };
  auto fee = conn.prepare(
      "INSERT INTO case_fee_agreements (id, case_id, amount_minor, agreement_date, notes, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)");
  check(fee, "prepare fee");
  for (const auto& case_id : records.case_ids) {
    if (!m.chance(70)) continue;
    check(fee->execute(m.uuid(), case_id, static_cast<std::int64_t>(500'000 + m.next() % 50 * 100'000),
                       m.chance(60) ? std::optional<std::string>(real_date()) : std::nullopt,
                       m.chance(20) ? std::optional<std::string>("على ثلاث دفعات") : std::nullopt, now),
          "insert fee");
    ++out.fee_agreements;
  }
  static const std::vector<std::string> methods = {"CASH", "BANK_TRANSFER", "CHEQUE", "ELECTRONIC", "OTHER"};
  static const std::vector<std::string> types = {"COURT_FEE", "TRANSPORT", "OFFICE_SUPPLIES", "EXPERT_FEE", "OTHER"};
  auto payment = conn.prepare(
      "INSERT INTO payments (id, case_id, payer_client_id, amount_minor, payment_date, payment_method, notes, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)");
  check(payment, "prepare payment");
  std::map<std::string, int> payments_of_case;
  std::map<std::string, int> payments_of_client;
  const auto& links = records.case_clients;
  for (int i = 0; i < scale.payments; ++i) {
    // A tenth of the links take half of the payments: the busy files of an office.
    const std::size_t pool = m.chance(50) ? std::max<std::size_t>(1, links.size() / 10) : links.size();
    // Case and payer come from the same link, so the payer is always a client of that case.
    const auto& [case_id, client_id] = links[m.next() % pool];
    // Amounts run from 10,000 to 1,009,500. The minute of creation is 10 to 59, always two digits,
    // and repeats after 50 payments, so payments further apart can share a time.
    check(payment->execute(m.uuid(), case_id, client_id, static_cast<std::int64_t>(10'000 + m.next() % 2'000 * 500),
                           real_date(), m.chance(80) ? std::optional<std::string>(m.pick(methods)) : std::nullopt,
                           m.chance(15) ? std::optional<std::string>("إيصال رقم " + std::to_string(i)) : std::nullopt,
                           "2026-12-01T09:" + std::to_string(10 + i % 50) + ":00Z"),
          "insert payment");
    ++payments_of_case[case_id];
    ++payments_of_client[client_id];
  }
  auto expense = conn.prepare(
      "INSERT INTO expenses (id, case_id, client_id, amount_minor, expense_date, expense_type, notes, created_at, "
      "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)");
  check(expense, "prepare expense");
  for (int i = 0; i < scale.expenses; ++i) {
    // About 60% of the expenses belong to a case, 25% to a client alone and 15% to neither; no row
    // has both.
    const auto kind = m.next() % 100;
    std::optional<std::string> case_id;
    std::optional<std::string> client_id;
    if (kind < 60) {
      case_id = links[m.next() % links.size()].first;
    } else if (kind < 85) {
      client_id = m.pick(records.client_ids);
    }
    check(expense->execute(m.uuid(), case_id, client_id, static_cast<std::int64_t>(500 + m.next() % 400 * 250),
                           real_date(), m.pick(types),
                           m.chance(20) ? std::optional<std::string>("مصاريف انتقال") : std::nullopt, now),
          "insert expense");
  }
  check(tx->commit(), "commit money");
  // The map is ordered by id and max_element returns the first of equals, so a tie goes to the
  // smallest id. The map must not be empty, since the result is dereferenced.
  auto busiest = [](const std::map<std::string, int>& counts) {
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
  };
  out.busy_case_id = busiest(payments_of_case);
  out.busy_client_id = busiest(payments_of_client);
  return out;
}

}  // namespace tavrilo::bench
