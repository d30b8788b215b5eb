// The current power of attorney of a client, as the case page and the power of
// attorney's cases read it, against the view the export reads.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "db/db_test_support.h"
#include "repositories/power_of_attorney_repository.h"
#include "db/rows.h"
#include "support/harness.h"

namespace tavrilo {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs rows_of(db::Connection& conn, const std::string& sql) {
  Pairs out;
  auto st = conn.prepare(sql);
  EXPECT_TRUE(st.ok()) << sql << ": " << (st.ok() ? "" : st.error().display());
  if (!st.ok()) return out;
  EXPECT_TRUE(for_each_row(*st, [&](const db::Statement& row) {
                out.emplace_back(row.column_text(0), row.column_text(1));
              }).ok());
  return out;
}

// Clients: one with an active and a newer archived power of attorney, one with
// two archived of different ages, one with two archived created at the same
// instant (the id decides), one with a single archived one, one with none.
TEST(CurrentPowerOfAttorney, TheLookupAnswersAsTheView) {
  testing::TempDir dir;
  db::Connection conn = testing::make_vault(dir.path() / "current.sqlite", DataKey::random());
  auto id = [](char c) { return std::string(8, c) + "-0000-4000-8000-" + std::string(12, c); };
  const std::string t1 = "2026-01-01T10:00:00Z";
  const std::string t2 = "2026-02-01T10:00:00.5Z";
  const std::string t3 = "2026-03-01T10:00:00Z";
  std::string sql;
  for (char c : {'1', '2', '3', '4', '5'})
    sql += "INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES ('" + id(c) +
           "', 'C-" + c + "', 'Client " + c + "', '" + t1 + "', '" + t1 + "');";
  // (power of attorney, created, archived or '', clients)
  const std::vector<std::tuple<char, std::string, std::string, std::string>> poas = {
      {'a', t1, "", "1"},       {'b', t3, t3, "1"},       {'c', t1, t2, "2"}, {'d', t2, t3, "2"},
      {'f', t2, t3, "3"},       {'e', t2, t3, "3"},       {'g', t1, t2, "5"},
  };
  for (const auto& [p, created, archived, clients] : poas) {
    sql += "INSERT INTO powers_of_attorney (id, internal_sequence, archived_at, created_at, updated_at) VALUES ('" +
           id(p) + "', 'P-" + p + "', " + (archived.empty() ? "NULL" : "'" + archived + "'") + ", '" + created +
           "', '" + created + "');";
    for (char c : clients)
      sql += "INSERT INTO power_of_attorney_clients (power_of_attorney_id, client_id, created_at) VALUES ('" + id(p) +
             "', '" + id(c) + "', '" + created + "');";
  }
  ASSERT_TRUE(conn.execute_batch(sql).ok());

  const Pairs view = rows_of(conn, "SELECT client_id, power_of_attorney_id FROM client_current_poa ORDER BY client_id");
  const Pairs lookup = rows_of(conn, "SELECT id, " + current_power_of_attorney_of("clients.id") +
                                         " AS current FROM clients WHERE current IS NOT NULL ORDER BY id");
  const Pairs expected = {{id('1'), id('a')}, {id('2'), id('d')}, {id('3'), id('e')}, {id('5'), id('g')}};
  EXPECT_EQ(view, expected);
  EXPECT_EQ(lookup, expected);
}

}  // namespace
}  // namespace tavrilo
