// A deterministic office of records for the benchmarks: the same seed gives the
// same clients, cases and powers of attorney, byte for byte, on every machine.
// Arabic and Latin names (with marks, hamza forms and stray spaces as people
// type them), realistic field fill, clients shared between cases, opponents,
// archived rows. Later record tables (hearings, tasks, money) extend it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "db/connection.h"

namespace tavrilo::bench {

struct RecordsScale {
  int clients;
  int cases;
  int powers_of_attorney;
  // 2,000 clients, 5,000 cases, 2,000 powers of attorney.
  static RecordsScale office() { return {2'000, 5'000, 2'000}; }
  // Ten times the office.
  static RecordsScale stress() { return {20'000, 50'000, 20'000}; }
};

struct GeneratedRecords {
  std::vector<std::string> client_ids;
  std::vector<std::string> active_client_ids;
  std::vector<std::string> case_ids;
  std::vector<std::string> power_of_attorney_ids;
  int power_of_attorney_links = 0;
  // Clients whose own power of attorney is archived and who have no active one:
  // each can be given a new active one.
  std::vector<std::string> clients_without_active_power_of_attorney;
  // An active client on several cases and with a power of attorney: the
  // client whose rename touches the most entries a typical office has.
  std::string busy_client_id;
  std::string busy_client_name;
  int opponents = 0;
  int archived_clients = 0;
  int archived_cases = 0;
  // Every (case, client) pair of case_clients, in the order written.
  std::vector<std::pair<std::string, std::string>> case_clients;
};

// Writes the records in one transaction on a migrated vault database (its search
// index is left to the caller) and returns what the benchmarks need of them.
GeneratedRecords generate_records(db::Connection& conn, const RecordsScale& scale, std::uint32_t seed = 20261216);

// The money of the office: fee agreements on most cases, payments by the
// clients of their cases, expenses of cases, of clients and of the office.
struct MoneyScale {
  int payments;
  int expenses;
  // 20,000 payments and 10,000 expenses (over the office's 5,000 cases).
  static MoneyScale office() { return {20'000, 10'000}; }
  // Ten times the office's (over the stress office's 50,000 cases).
  static MoneyScale stress() { return {200'000, 100'000}; }
};

struct GeneratedMoney {
  int fee_agreements = 0;
  // The case with the most payments, and the client on the most cases with payments.
  std::string busy_case_id;
  std::string busy_client_id;
};

// Writes the money of `records` in one transaction, deterministically.
GeneratedMoney generate_money(db::Connection& conn, const GeneratedRecords& records, const MoneyScale& scale,
                              std::uint32_t seed = 20261217);

}  // namespace tavrilo::bench
