// Exports as the page makes them: export_create and export_reveal through the
// dispatcher against a real vault, with the folder dialog answered by the
// scripted shell. The written CSV files are compared byte for byte with the
// golden files beside this test, the manifest with the files it describes; a
// lock stops a run at the next chunk, and every file-system step is made to fail.
#include <gtest/gtest.h>

#include <algorithm>

#include "backup/format.h"
#include "base/file_system.h"
#include "services/export_service.h"
#include "support/fault_plan.h"
#include "support/harness.h"
#include "support/records_fixture.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::error_code;
using testing::FaultPlan;
using testing::Harness;
using testing::init_vault;
using testing::names_in;
using testing::slurp;
using ojson = nlohmann::ordered_json;

constexpr const char* kExportStamp = "2026-12-14-1803";
constexpr const char* kFirstCase = "22222222-2222-4222-8222-000000000001";
constexpr const char* kSecondCase = "22222222-2222-4222-8222-000000000002";
constexpr const char* kDocClient = "aaaaaaaa-0000-4000-8000-000000000001.pdf";
constexpr const char* kDocCase2 = "aaaaaaaa-0000-4000-8000-000000000002";
constexpr const char* kDocExpense = "aaaaaaaa-0000-4000-8000-000000000003.JPG";

const std::vector<std::string> kTables = {
    "clients",  "cases",          "powers_of_attorney", "case_clients", "case_opponents",
    "power_of_attorney_clients", "power_of_attorney_lawyers", "hearings", "tasks",
    "case_fee_agreements", "payments", "expenses", "attachments"};

using testing::chosen;

// One stored document: its row, with the file's size and digest, and its file.
void add_exported_document(Harness& h, const std::string& id, const std::string& stored, const std::string& owner_column,
                  const std::string& owner, const std::string& original, const std::string& bytes) {
  testing::run_sql(h, "INSERT INTO attachments (id, " + owner_column +
                          ", original_filename, stored_filename, relative_path, file_size_bytes, sha256, category, "
                          "created_at, updated_at) VALUES ('" + id + "', '" + owner + "', '" + original + "', '" +
                          stored + "', '" + stored + "', " + std::to_string(bytes.size()) + ", '" +
                          sha256_hex(bytes) + "', 'OTHER', '2026-01-20T10:00:00Z', '2026-01-20T10:00:00Z');");
  fs::create_directories(h.data_dir() / "attachments");
  testing::put(h.data_dir() / "attachments" / stored, bytes);
}

// A small office whose texts carry everything the CSV format has to survive:
// Arabic, quotes, commas, line breaks, tabs, leading formula characters, NULL
// beside the empty text, and money. Two cases, so that the scope of a case
// export shows; the older power of attorney of a client is archived.
void add_office(Harness& h) {
  testing::run_sql(h, R"sql(
INSERT INTO clients (id, internal_number, full_name, national_id, primary_phone, email, address, notes, archived_at,
                     created_at, updated_at) VALUES
 ('11111111-1111-4111-8111-000000000001', 'C-1', 'أحمد "الأستاذ" علي', NULL, '+20 100 000 0000', '@office',
  'شارع النيل، الدور 2' || char(10) || 'القاهرة', '=HYPERLINK("http://x")', NULL,
  '2026-01-01T10:00:00Z', '2026-01-01T10:00:00Z'),
 ('11111111-1111-4111-8111-000000000002', 'C-2', '-منى', char(9) || 'ID', NULL, '', '  =1+2', '''quoted',
  '2026-02-01T00:00:00Z', '2026-01-02T10:00:00Z', '2026-02-01T00:00:00Z');
INSERT INTO cases (id, internal_number, official_number, official_year, judicial_year, case_type, litigation_degree,
                   court_name, circuit_name, status, filed_on, closed_on, subject, notes, archived_at, created_at,
                   updated_at) VALUES
 ('22222222-2222-4222-8222-000000000001', '12/2024', '٤٥', 2024, 75, 'مدني', 'APPEAL', 'محكمة القاهرة', NULL,
  'ACTIVE', '2024-03-01', NULL, 'a,b', 'x' || char(13) || char(10) || 'y', NULL,
  '2026-01-03T10:00:00Z', '2026-01-03T10:00:00Z'),
 ('22222222-2222-4222-8222-000000000002', 'K 2', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'CLOSED', NULL,
  '2025-12-31', NULL, NULL, '2026-03-01T00:00:00Z', '2026-01-04T10:00:00Z', '2026-03-01T00:00:00Z');
INSERT INTO powers_of_attorney (id, internal_sequence, official_number, issue_year, issue_date, notary_office, notes,
                                archived_at, created_at, updated_at) VALUES
 ('33333333-3333-4333-8333-000000000001', 'P-1', '100', 2020, '2020-05-05', 'الجيزة', NULL,
  '2025-01-01T00:00:00Z', '2020-05-05T00:00:00Z', '2025-01-01T00:00:00Z'),
 ('33333333-3333-4333-8333-000000000002', 'P-2', '200', 2025, '2025-02-02', 'القاهرة', 'عام',
  NULL, '2025-02-02T00:00:00Z', '2025-02-02T00:00:00Z');
INSERT INTO power_of_attorney_clients (power_of_attorney_id, client_id, created_at) VALUES
 ('33333333-3333-4333-8333-000000000001', '11111111-1111-4111-8111-000000000001', '2020-05-05T00:00:00Z'),
 ('33333333-3333-4333-8333-000000000002', '11111111-1111-4111-8111-000000000001', '2025-02-02T00:00:00Z');
INSERT INTO power_of_attorney_lawyers (id, power_of_attorney_id, full_name, bar_number, notes, created_at,
                                       updated_at) VALUES
 ('44444444-4444-4444-8444-000000000001', '33333333-3333-4333-8333-000000000002', 'سارة', '+123', NULL,
  '2025-02-02T00:00:00Z', '2025-02-02T00:00:00Z'),
 ('44444444-4444-4444-8444-000000000002', '33333333-3333-4333-8333-000000000001', 'Old Lawyer', NULL, NULL,
  '2020-05-05T00:00:00Z', '2020-05-05T00:00:00Z');
INSERT INTO case_clients (case_id, client_id, legal_capacity, notes, created_at, updated_at) VALUES
 ('22222222-2222-4222-8222-000000000001', '11111111-1111-4111-8111-000000000001', 'مدعي', NULL,
  '2026-01-03T10:00:00Z', '2026-01-03T10:00:00Z'),
 ('22222222-2222-4222-8222-000000000002', '11111111-1111-4111-8111-000000000002', NULL, '',
  '2026-01-04T10:00:00Z', '2026-01-04T10:00:00Z');
INSERT INTO case_opponents (id, case_id, full_name, legal_capacity, lawyer_name, phone, address, notes, created_at,
                            updated_at) VALUES
 ('55555555-5555-4555-8555-000000000001', '22222222-2222-4222-8222-000000000001', 'شركة "النور"', 'مدعى عليه',
  NULL, '-', NULL, 'tab' || char(9) || 'inside', '2026-01-03T10:00:00Z', '2026-01-03T10:00:00Z');
INSERT INTO hearings (id, case_id, previous_hearing_id, hearing_date, hearing_time, hearing_type, location,
                      circuit_name, required_documents, notes, decision_text, status, completed_at, created_at,
                      updated_at) VALUES
 ('66666666-6666-4666-8666-000000000001', '22222222-2222-4222-8222-000000000001', NULL, '2026-02-01', '09:30',
  NULL, NULL, NULL, NULL, NULL, 'تأجيل', 'COMPLETED', '2026-02-01T12:00:00Z', '2026-01-05T10:00:00Z',
  '2026-02-01T12:00:00Z'),
 ('66666666-6666-4666-8666-000000000002', '22222222-2222-4222-8222-000000000001',
  '66666666-6666-4666-8666-000000000001', '2026-03-01', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'SCHEDULED',
  NULL, '2026-02-01T12:00:00Z', '2026-02-01T12:00:00Z'),
 ('66666666-6666-4666-8666-000000000003', '22222222-2222-4222-8222-000000000002',
  '66666666-6666-4666-8666-000000000001', '2026-04-01', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'SCHEDULED',
  NULL, '2026-02-02T12:00:00Z', '2026-02-02T12:00:00Z');
INSERT INTO tasks (id, client_id, case_id, title, details, notes, due_date, completed, completed_at, created_at,
                   updated_at) VALUES
 ('77777777-7777-4777-8777-000000000001', NULL, '22222222-2222-4222-8222-000000000001', 'إعداد المذكرة', NULL,
  NULL, '2026-02-20', 0, NULL, '2026-01-06T10:00:00Z', '2026-01-06T10:00:00Z'),
 ('77777777-7777-4777-8777-000000000002', '11111111-1111-4111-8111-000000000001', NULL, 'call', NULL, NULL,
  '2026-02-21', 1, '2026-02-21T10:00:00Z', '2026-01-06T10:00:00Z', '2026-02-21T10:00:00Z');
INSERT INTO case_fee_agreements (id, case_id, amount_minor, agreement_date, notes, created_at, updated_at) VALUES
 ('88888888-8888-4888-8888-000000000001', '22222222-2222-4222-8222-000000000001', 1500000, '2026-01-03', NULL,
  '2026-01-03T10:00:00Z', '2026-01-03T10:00:00Z');
INSERT INTO payments (id, case_id, payer_client_id, amount_minor, payment_date, payment_method, notes, created_at,
                      updated_at) VALUES
 ('99999999-9999-4999-8999-000000000001', '22222222-2222-4222-8222-000000000001',
  '11111111-1111-4111-8111-000000000001', 250050, '2026-01-10', 'CASH', 'دفعة أولى',
  '2026-01-10T10:00:00Z', '2026-01-10T10:00:00Z');
INSERT INTO expenses (id, case_id, client_id, amount_minor, expense_date, expense_type, notes, created_at,
                      updated_at) VALUES
 ('eeeeeeee-0000-4000-8000-000000000001', '22222222-2222-4222-8222-000000000001', NULL, 7550, '2026-01-11',
  'COURT_FEE', NULL, '2026-01-11T10:00:00Z', '2026-01-11T10:00:00Z'),
 ('eeeeeeee-0000-4000-8000-000000000002', NULL, '11111111-1111-4111-8111-000000000001', 100, '2026-01-12',
  'TRANSPORT', '@taxi', '2026-01-12T10:00:00Z', '2026-01-12T10:00:00Z');
)sql");
  add_exported_document(h, "aaaaaaaa-0000-4000-8000-000000000001", kDocClient, "client_id", "11111111-1111-4111-8111-000000000001",
               "عقد.pdf", std::string(70000, 'c'));
  add_exported_document(h, "aaaaaaaa-0000-4000-8000-000000000002", kDocCase2, "case_id", kSecondCase, "scan", "second case");
  add_exported_document(h, "aaaaaaaa-0000-4000-8000-000000000003", kDocExpense, "expense_id",
               "eeeeeeee-0000-4000-8000-000000000001", "receipt.JPG", "");
}

Reply create(Harness& h, const fs::path& folder, const ojson& case_id = nullptr, const std::string& stamp = kExportStamp) {
  h.shell().queue_dialog(chosen(folder));
  return h.call("export_create", {{"caseId", case_id}, {"stamp", stamp}});
}

fs::path golden_dir() { return fs::path(QX_SOURCE_DIR) / "tests" / "commands" / "export" / "golden"; }

// The manifest of an export folder, checked against the folder: exactly the
// files it names, each of the size and digest it gives.
ojson checked_manifest(const fs::path& folder) {
  const std::string text = slurp(folder / "manifest.json");
  EXPECT_FALSE(text.ends_with("\n"));
  ojson m = ojson::parse(text);
  std::vector<std::string> on_disk;
  for (const auto& name : names_in(folder, true))
    if (name != "manifest.json" && !fs::is_directory(folder / name)) on_disk.push_back(name);
  std::vector<std::string> listed;
  for (const auto& [key, entry] : m["files"].items()) {
    listed.push_back(key);
    const std::string bytes = slurp(folder / key);
    EXPECT_EQ(entry["sizeBytes"].get<std::uint64_t>(), bytes.size()) << key;
    EXPECT_EQ(entry["sha256"], sha256_hex(bytes)) << key;
  }
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  std::sort(on_disk.begin(), on_disk.end());
  EXPECT_EQ(listed, on_disk);
  return m;
}

// The data rows of an exported CSV file, fields unquoted: quoted fields may
// hold commas and line breaks.
std::vector<std::vector<std::string>> csv_rows(const fs::path& file) {
  const std::string text = slurp(file);
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 3; i < text.size(); ++i) {  // after the byte-order mark
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        rows.back().back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        rows.back().back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      if (i + 1 < text.size()) rows.emplace_back(1);
    } else {
      rows.back().back() += c;
    }
  }
  rows.erase(rows.begin());  // the header
  return rows;
}

// Ids (the first field) of the data rows of an exported CSV file.
std::vector<std::string> first_fields(const fs::path& file) {
  std::vector<std::string> ids;
  for (const auto& row : csv_rows(file)) ids.push_back(row.front());
  return ids;
}

TEST(ExportCreate, WritesTheGoldenFilesTheDocumentsAndATrueManifest) {
  Harness h;
  init_vault(h);
  add_office(h);
  testing::TempDir out;
  Reply r = create(h, out.path());
  ASSERT_TRUE(r.ok) << r.value.dump();
  ASSERT_EQ(r.value.size(), 2u);
  EXPECT_EQ(r.value["folderName"], "Qaderly-export-2026-12-14-1803");
  EXPECT_EQ(r.value["token"].get<std::string>().size(), 36u);
  const fs::path folder = out.path() / "Qaderly-export-2026-12-14-1803";
  EXPECT_EQ(names_in(out.path()), std::vector<std::string>{"Qaderly-export-2026-12-14-1803"});

  for (const auto& table : kTables) {
    const std::string written = slurp(folder / (table + ".csv"));
    const fs::path golden = golden_dir() / (table + ".csv");
    if (std::getenv("QX_UPDATE_GOLDEN") != nullptr) testing::put(golden, written);
    EXPECT_EQ(written, slurp(golden)) << table;
    // Every row has the header's number of fields, line breaks inside texts included.
    const std::string header = written.substr(3, written.find("\r\n") - 3);
    const auto fields = static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) + 1;
    for (const auto& row : csv_rows(folder / (table + ".csv"))) EXPECT_EQ(row.size(), fields) << table;
  }
  EXPECT_EQ(slurp(folder / "documents" / kDocClient), std::string(70000, 'c'));
  EXPECT_EQ(slurp(folder / "documents" / kDocCase2), "second case");
  EXPECT_EQ(slurp(folder / "documents" / kDocExpense), "");

  ojson m = checked_manifest(folder);
  std::vector<std::string> keys;
  for (const auto& [key, _] : m.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"formatVersion", "applicationVersion", "schemaVersion", "createdAt",
                                            "encrypted", "scope", "caseId", "files"}));
  EXPECT_EQ(m["formatVersion"], 1);
  EXPECT_EQ(m["applicationVersion"], "0.2.4");
  EXPECT_GT(m["schemaVersion"].get<int>(), 0);
  EXPECT_TRUE(m["createdAt"].get<std::string>().ends_with("Z"));
  EXPECT_EQ(m["encrypted"], false);
  EXPECT_EQ(m["scope"], "installation");
  EXPECT_TRUE(m["caseId"].is_null());
  EXPECT_EQ(m["files"]["clients.csv"]["rowCount"], 2);
  EXPECT_EQ(m["files"]["hearings.csv"]["rowCount"], 3);
  EXPECT_TRUE(m["files"][std::string("documents/") + kDocClient]["rowCount"].is_null());
  std::vector<std::string> entry_keys;
  for (const auto& [key, _] : m["files"][std::string("documents/") + kDocClient].items()) entry_keys.push_back(key);
  EXPECT_EQ(entry_keys, (std::vector<std::string>{"rowCount", "sizeBytes", "sha256"}));
}

TEST(ExportCreate, AnEmptyOfficeGivesHeadersOnlyAndAnEmptyDocumentsFolder) {
  Harness h;
  init_vault(h);
  testing::TempDir out;
  Reply r = create(h, out.path());
  ASSERT_TRUE(r.ok);
  const fs::path folder = out.path() / r.value["folderName"].get<std::string>();
  EXPECT_TRUE(fs::is_directory(folder / "documents"));
  EXPECT_TRUE(names_in(folder / "documents").empty());
  ojson m = checked_manifest(folder);
  EXPECT_EQ(m["files"].size(), 13u);
  for (const auto& [key, entry] : m["files"].items()) EXPECT_EQ(entry["rowCount"], 0) << key;
  // The header line alone: the same as the golden file's first line.
  for (const auto& table : kTables) {
    const std::string golden = slurp(golden_dir() / (table + ".csv"));
    EXPECT_EQ(slurp(folder / (table + ".csv")), golden.substr(0, golden.find("\r\n") + 2)) << table;
  }
}

TEST(ExportCreate, ACaseTakesItsClientsTheirCurrentPowerAndTheirDocuments) {
  Harness h;
  init_vault(h);
  add_office(h);
  testing::TempDir out;
  Reply r = create(h, out.path(), kFirstCase);
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_EQ(r.value["folderName"], "Qaderly-export-2026-12-14-1803-case-12~2F2024");
  const fs::path folder = out.path() / r.value["folderName"].get<std::string>();
  ojson m = checked_manifest(folder);
  EXPECT_EQ(m["scope"], "case");
  EXPECT_EQ(m["caseId"], kFirstCase);

  struct Expected {
    std::string table;
    std::vector<std::string> ids;
  };
  const std::vector<Expected> expected = {
      {"clients", {"11111111-1111-4111-8111-000000000001"}},
      {"cases", {kFirstCase}},
      {"powers_of_attorney", {"33333333-3333-4333-8333-000000000002"}},  // the current one only
      {"case_clients", {kFirstCase}},
      {"case_opponents", {"55555555-5555-4555-8555-000000000001"}},
      {"power_of_attorney_clients", {"33333333-3333-4333-8333-000000000002"}},
      {"power_of_attorney_lawyers", {"44444444-4444-4444-8444-000000000001"}},
      {"hearings", {"66666666-6666-4666-8666-000000000001", "66666666-6666-4666-8666-000000000002"}},
      {"tasks", {"77777777-7777-4777-8777-000000000001"}},  // not the client's own task
      {"case_fee_agreements", {"88888888-8888-4888-8888-000000000001"}},
      {"payments", {"99999999-9999-4999-8999-000000000001"}},
      {"expenses", {"eeeeeeee-0000-4000-8000-000000000001"}},  // not the client's own expense
      {"attachments", {"aaaaaaaa-0000-4000-8000-000000000001", "aaaaaaaa-0000-4000-8000-000000000003"}},
  };
  for (const auto& e : expected) EXPECT_EQ(first_fields(folder / (e.table + ".csv")), e.ids) << e.table;
  EXPECT_EQ(names_in(folder / "documents"), (std::vector<std::string>{kDocClient, kDocExpense}));
  // Within the case the chain of hearings stays.
  EXPECT_NE(slurp(folder / "hearings.csv").find(",\"66666666-6666-4666-8666-000000000001\",\"2026-03-01\""),
            std::string::npos);

  // The other case's hearing follows a hearing of the first case: that link is
  // cut in its own export, and kept in the installation export (golden file).
  Reply other = create(h, out.path(), kSecondCase);
  ASSERT_TRUE(other.ok);
  EXPECT_EQ(other.value["folderName"], "Qaderly-export-2026-12-14-1803-case-K~202");
  const std::string hearings = slurp(out.path() / other.value["folderName"].get<std::string>() / "hearings.csv");
  EXPECT_NE(hearings.find("\"66666666-6666-4666-8666-000000000003\",\"" + std::string(kSecondCase) + "\",,\"2026-04-01\""),
            std::string::npos)
      << hearings;
}

// Every refusal leaves the picked folder as it was.
TEST(ExportCreate, RefusalsWriteNothing) {
  Harness h;
  init_vault(h);
  add_office(h);
  testing::TempDir out;
  testing::put(out.path() / "note.txt", "keep");

  struct Case {
    std::string name;
    std::function<Reply()> run;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"bad stamp", [&] { return create(h, out.path(), nullptr, "2026-02-30-1200"); }, "VALIDATION_FAILED"},
      {"stamp with seconds", [&] { return create(h, out.path(), nullptr, "2026-01-05-10-00-00"); },
       "VALIDATION_FAILED"},
      {"unknown case", [&] { return create(h, out.path(), "22222222-2222-4222-8222-00000000000f"); },
       "CASE_NOT_FOUND"},
      {"data folder", [&] { return create(h, h.data_dir()); }, "VALIDATION_FAILED"},
      {"inside the data folder", [&] { return create(h, h.data_dir() / "attachments"); }, "VALIDATION_FAILED"},
      {"a file", [&] { return create(h, out.path() / "note.txt"); }, "VALIDATION_FAILED"},
      {"gone", [&] { return create(h, out.path() / "gone"); }, "OPERATION_FAILED"},
      {"cancelled",
       [&] {
         h.shell().queue_dialog(DialogAnswer{DialogAnswer::Kind::Cancelled, {}});
         return h.call("export_create", {{"stamp", kExportStamp}});
       },
       "OPERATION_CANCELLED"},
      {"not a path",
       [&] {
         h.shell().queue_dialog(DialogAnswer{DialogAnswer::Kind::NotAPath, {}});
         return h.call("export_create", {{"stamp", kExportStamp}});
       },
       "OPERATION_FAILED"},
      {"busy after the dialog",
       [&] {
         h.shell().queue_dialog(chosen(out.path()));
         h.shell().hold_next_dialog();
         auto pending = h.call_async("export_create", {{"stamp", kExportStamp}});
         h.shell().wait_for_open_dialog();
         auto gate = h.state().begin_operation();
         h.shell().release_dialog();
         return pending->get_future().get();
       },
       "OPERATION_BUSY"},
      {"locked while the dialog is open",
       [&] {
         h.shell().queue_dialog(chosen(out.path()));
         h.shell().hold_next_dialog();
         auto pending = h.call_async("export_create", {{"stamp", kExportStamp}});
         h.shell().wait_for_open_dialog();
         EXPECT_TRUE(h.call("app_lock").ok);
         EXPECT_TRUE(h.call("app_unlock", {{"password", testing::kPassword}}).ok);
         h.shell().release_dialog();
         return pending->get_future().get();
       },
       "APP_LOCKED"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_code(c.run()), c.code) << c.name;
    EXPECT_EQ(names_in(out.path()), std::vector<std::string>{"note.txt"}) << c.name;
    EXPECT_EQ(names_in(h.data_dir() / "attachments").size(), 3u) << c.name;
  }

  // Arguments are checked before anything else.
  for (const ojson& args : {ojson::object(), ojson{{"stamp", 5}}, ojson{{"stamp", kExportStamp}, {"caseId", 1}}}) {
    Reply bad = h.call("export_create", args);
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.value.is_string()) << args.dump();
  }
  ASSERT_TRUE(h.call("app_lock").ok);
  EXPECT_EQ(error_code(h.call("export_create", {{"stamp", kExportStamp}})), "APP_LOCKED");
  EXPECT_EQ(names_in(out.path()), std::vector<std::string>{"note.txt"});
}

TEST(ExportCreate, TheSameNameTwiceFailsAndNeverReplacesAnything) {
  Harness h;
  init_vault(h);
  testing::TempDir out;
  ASSERT_TRUE(create(h, out.path()).ok);
  const fs::path folder = out.path() / "Qaderly-export-2026-12-14-1803";
  const std::string manifest = slurp(folder / "manifest.json");
  EXPECT_EQ(error_code(create(h, out.path())), "OPERATION_FAILED");
  EXPECT_EQ(slurp(folder / "manifest.json"), manifest);
  EXPECT_EQ(names_in(out.path()).size(), 1u);

  // An empty folder that appears under the final name just before the rename
  // stays as it is: a plain rename would have replaced it.
  fs::remove_all(folder);
  files::set_fault_hook([&](files::Op op, const fs::path& path) {
    if (op == files::Op::Rename && path.filename().string().ends_with(".partial")) fs::create_directory(folder);
    return 0;
  });
  Reply r = create(h, out.path());
  files::set_fault_hook(nullptr);
  EXPECT_EQ(error_code(r), "OPERATION_FAILED");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(names_in(folder).empty());
  EXPECT_EQ(names_in(out.path()).size(), 1u);
}

TEST(ExportCreate, DocumentsThatDoNotMatchTheirRowsEndTheExport) {
  struct Case {
    std::string name;
    std::string sql;                        // run on the office
    std::function<void(Harness&)> on_disk;  // then this on the store
    std::string code;
  };
  const std::string doc1 = std::string("'") + kDocClient + "'";
  const std::vector<Case> cases = {
      {"changed on disk", "",
       [](Harness& h) { testing::put(h.data_dir() / "attachments" / kDocExpense, "edited"); }, "VALIDATION_FAILED"},
      {"digest in upper case",
       "UPDATE attachments SET sha256 = upper(sha256) WHERE stored_filename = " + doc1, nullptr, "VALIDATION_FAILED"},
      {"path differs from name", "UPDATE attachments SET relative_path = '../x' WHERE stored_filename = " + doc1,
       nullptr, "VALIDATION_FAILED"},
      {"unsafe name",
       "UPDATE attachments SET stored_filename = 'a:b', relative_path = 'a:b' WHERE stored_filename = " + doc1,
       nullptr, "VALIDATION_FAILED"},
      {"names differing in case",
       "UPDATE attachments SET stored_filename = upper('" + std::string(kDocCase2) + "'), relative_path = upper('" +
           std::string(kDocCase2) + "') WHERE stored_filename = '" + std::string(kDocCase2) + "';" +
           "INSERT INTO attachments (id, case_id, original_filename, stored_filename, relative_path, "
           "file_size_bytes, sha256, created_at, updated_at) SELECT 'ffffffff-0000-4000-8000-000000000001', case_id, "
           "'x', '" + kDocCase2 + "', '" + kDocCase2 + "', file_size_bytes, sha256, created_at, updated_at FROM "
           "attachments WHERE case_id IS NOT NULL",
       [](Harness& h) {
         std::string upper = kDocCase2;
         std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
         fs::copy_file(h.data_dir() / "attachments" / kDocCase2, h.data_dir() / "attachments" / upper);
       },
       "VALIDATION_FAILED"},
      {"a folder in place of the file", "",
       [](Harness& h) {
         fs::remove(h.data_dir() / "attachments" / kDocCase2);
         fs::create_directory(h.data_dir() / "attachments" / kDocCase2);
       },
       "VALIDATION_FAILED"},
      {"a link in place of the file", "",
       [](Harness& h) {
         fs::rename(h.data_dir() / "attachments" / kDocCase2, h.data_dir() / "elsewhere");
         fs::create_symlink(h.data_dir() / "elsewhere", h.data_dir() / "attachments" / kDocCase2);
       },
       "VALIDATION_FAILED"},
      {"missing file", "", [](Harness& h) { fs::remove(h.data_dir() / "attachments" / kDocExpense); },
       "OPERATION_FAILED"},
  };
  for (const auto& c : cases) {
    Harness h;
    init_vault(h);
    add_office(h);
    if (!c.sql.empty()) testing::run_sql(h, c.sql);
    if (c.on_disk) c.on_disk(h);
    testing::TempDir out;
    EXPECT_EQ(error_code(create(h, out.path())), c.code) << c.name;
    EXPECT_TRUE(names_in(out.path()).empty()) << c.name;
  }
}

TEST(ExportCreate, ValuesWithoutAFaithfulTextFormEndTheExport) {
  Harness h;
  init_vault(h);
  add_office(h);
  testing::TempDir out;
  // STRICT tables hold no REAL or BLOB in a TEXT column, but a damaged or
  // hand-edited database can hold text that is not UTF-8.
  testing::run_sql(h, "UPDATE clients SET notes = CAST(x'41FF42' AS TEXT) WHERE internal_number = 'C-1'");
  EXPECT_EQ(error_code(create(h, out.path())), "VALIDATION_FAILED");
  EXPECT_TRUE(names_in(out.path()).empty());
}

// A lock from the tray moves the session generation while a document is being
// copied: the run stops before its next chunk and leaves nothing behind.
TEST(ExportCreate, ALockInTheMiddleStopsItWithinOneChunk) {
  Harness h;
  init_vault(h);
  add_office(h);
  testing::TempDir out;
  std::size_t writes_after_lock = 0;
  bool locked = false;
  files::set_fault_hook([&](files::Op op, const fs::path& path) {
    if (op == files::Op::Write && path.filename() == kDocClient) {
      if (locked) ++writes_after_lock;
      if (!locked) {
        locked = true;
        h.state().advance_generation();
      }
    }
    return 0;
  });
  Reply r = create(h, out.path());
  files::set_fault_hook(nullptr);
  EXPECT_TRUE(locked);
  EXPECT_EQ(error_code(r), "APP_LOCKED");
  EXPECT_EQ(writes_after_lock, 0u);
  EXPECT_TRUE(names_in(out.path()).empty());
}

// Every file-system step fails once, then every step from it on (as if the
// process died there): nothing ever carries the final name unless it is a
// whole export whose manifest is true.
TEST(ExportFaults, EveryStepOfARun) {
  Harness h;
  init_vault(h);
  add_office(h);
  testing::TempDir out;
  FaultPlan plan(h.app_dir().parent_path());
  const fs::path folder = out.path() / "Qaderly-export-2026-12-14-1803";
  plan.arm(0, FaultPlan::Mode::Once);
  ASSERT_TRUE(create(h, out.path()).ok);
  const std::size_t steps = plan.count();
  ASSERT_GT(steps, 40u);
  fs::remove_all(folder);
  std::size_t failures = 0;
  for (auto mode : {FaultPlan::Mode::Once, FaultPlan::Mode::Crash}) {
    for (std::size_t n = 1; n <= steps + 1; ++n) {
      plan.arm(n, mode);
      Reply r = create(h, out.path());
      const bool fired = plan.fired();
      const auto ops = plan.ops();
      plan.disarm();
      if (!fired) break;
      if (!r.ok) ++failures;
      // A failure reported after a single fault leaves nothing under the final
      // name; after a crash whatever carries it must be whole.
      if (!r.ok && mode == FaultPlan::Mode::Once) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder))) << n;
      }
      if (fs::exists(fs::symlink_status(folder))) checked_manifest(folder);
      const files::Op failed = ops.at(n - 1);
      const bool cleanup_failed = failed == files::Op::Remove || failed == files::Op::RemoveDir ||
                                  failed == files::Op::List || failed == files::Op::Stat;
      for (const auto& name : names_in(out.path())) {
        // A single failure leaves the staging folder only when removing it was
        // what failed; a crash may leave it, as a dead process would.
        if (mode == FaultPlan::Mode::Once && name != folder.filename()) {
          EXPECT_TRUE(cleanup_failed) << "step " << n << " left " << name;
        }
        fs::remove_all(out.path() / name);
      }
    }
  }
  EXPECT_GT(failures, steps);
}

// Every file-system step of an export made to fail, as an error and as a
// crash, then the application started again and unlocked: whatever the run
// left in the clear in the folder the user picked is gone, and only a whole
// export may remain.
TEST(ExportFaults, NothingPlaintextOutlivesAnInterruptedExport) {
  Harness h;
  init_vault(h);
  add_office(h);
  const fs::path out = h.app_dir() / "out";
  fs::create_directories(out);
  const fs::path folder = out / "Qaderly-export-2026-12-14-1803";
  std::size_t steps = 0;
  {
    FaultPlan counter(h.app_dir());
    counter.arm(0, FaultPlan::Mode::Once);
    ASSERT_TRUE(create(h, out).ok);
    steps = counter.count();
  }
  ASSERT_GT(steps, 40u);
  fs::remove_all(folder);
  for (auto mode : {FaultPlan::Mode::Once, FaultPlan::Mode::Crash}) {
    for (std::size_t n = 1; n <= steps; ++n) {
      SCOPED_TRACE(std::string(mode == FaultPlan::Mode::Once ? "error" : "crash") + " at operation " +
                   std::to_string(n) + " of " + std::to_string(steps));
      {
        FaultPlan plan(h.app_dir());
        plan.arm(n, mode);
        (void)create(h, out);
      }
      h.restart();
      ASSERT_EQ(testing::unlock_code(h), "");
      for (const auto& name : names_in(out)) {
        EXPECT_EQ(name, folder.filename()) << "left in the clear";
        if (name == folder.filename()) checked_manifest(folder);
        fs::remove_all(out / name);
      }
      for (const auto& name : names_in(h.data_dir())) EXPECT_FALSE(name.ends_with(".pending")) << name;
    }
  }
}

TEST(ExportReveal, ShowsTheNewestExportOfTheSessionOnly) {
  Harness h;
  init_vault(h);
  testing::TempDir out;
  EXPECT_EQ(error_code(h.call("export_reveal", {{"token", "nothing"}})), "VALIDATION_FAILED");
  Reply first = create(h, out.path());
  ASSERT_TRUE(first.ok);
  Reply second = create(h, out.path(), nullptr, "2026-12-14-1804");
  ASSERT_TRUE(second.ok);
  const std::string token = second.value["token"];
  h.shell().take_log();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(h.call("export_reveal", {{"token", token}}).ok);
  ojson log = h.shell().take_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["kind"], "reveal");
  EXPECT_EQ(log[0]["path"], fs::canonical(out.path() / "Qaderly-export-2026-12-14-1804").string());
  EXPECT_EQ(error_code(h.call("export_reveal", {{"token", first.value["token"]}})), "VALIDATION_FAILED");

  // A cancelled export keeps the remembered one.
  h.shell().queue_dialog(DialogAnswer{DialogAnswer::Kind::Cancelled, {}});
  EXPECT_EQ(error_code(h.call("export_create", {{"stamp", kExportStamp}})), "OPERATION_CANCELLED");
  EXPECT_TRUE(h.call("export_reveal", {{"token", token}}).ok);

  h.shell().fail_next("reveal");
  EXPECT_EQ(error_code(h.call("export_reveal", {{"token", token}})), "OPERATION_FAILED");
  fs::remove_all(out.path() / "Qaderly-export-2026-12-14-1804");
  EXPECT_EQ(error_code(h.call("export_reveal", {{"token", token}})), "OPERATION_FAILED");

  Reply third = create(h, out.path(), nullptr, "2026-12-14-1805");
  ASSERT_TRUE(third.ok);
  ASSERT_TRUE(h.call("app_lock").ok);
  EXPECT_EQ(error_code(h.call("export_reveal", {{"token", third.value["token"]}})), "APP_LOCKED");
  ASSERT_TRUE(h.call("app_unlock", {{"password", testing::kPassword}}).ok);
  EXPECT_EQ(error_code(h.call("export_reveal", {{"token", third.value["token"]}})), "VALIDATION_FAILED");
  EXPECT_FALSE(h.call("export_reveal", ojson::object()).value.is_object());
}

}  // namespace
}  // namespace tavrilo
