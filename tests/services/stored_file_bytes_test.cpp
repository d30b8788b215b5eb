// The bytes of the files the vault, the backups and the exports store, for the
// values at the edges of each field: the largest numbers each field holds,
// texts that need escapes or lie beyond ASCII, an absent value, and (in the
// journal only, whose writer replaces them) bytes that are not UTF-8. Their
// readers are strict and older files must read back, so a writer's bytes may
// never move; the ordinary values are held beside each format's own tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "backup/format.h"
#include "services/export_service.h"
#include "services/vault/journal.h"
#include "services/vault/security_file.h"

namespace tavrilo {
namespace {

// Pairs a writer with the exact bytes it must produce, and one test runs every pair and compares
// the whole strings. Comparing them whole also fixes the order of the fields, the spacing and the
// absence of a final line feed. The security file and the export manifest are indented by two
// spaces, while the journal and the backup manifest are a single line. The writers run after the
// function that built the table has returned, so each one holds its own copy of the value it
// writes.
struct StoredFileBytesCase {
  const char* name;
  std::function<std::string()> write;
  std::string bytes;
};

std::vector<StoredFileBytesCase> stored_file_bytes_cases() {
  std::vector<StoredFileBytesCase> cases;
  {
    SecurityFile f;
    f.version = 255;
    // The slash stays as it is, while the backslash and the quote each gain a backslash in the
    // file.
    f.salt = "a/b+c\\\"d=";
    // The largest 32-bit value must come out as 4294967295; passing through a signed 32-bit number
    // would turn it into -1.
    f.memory_kib = std::numeric_limits<std::uint32_t>::max();
    f.iterations = 0;
    f.parallelism = 4;
    f.password_envelope = {"", "\x01\x1f\x7f tab\t"};
    f.recovery_envelope = {"نونس", "😀"};
    // The copy of f is needed because f goes out of scope at the end of this block, long before
    // the test calls the writer.
    cases.push_back({"security file", [f] { return serialize_security_file(f).value(); },
                     "{\n"
                     "  \"version\": 255,\n"
                     "  \"salt\": \"a/b+c\\\\\\\"d=\",\n"
                     "  \"memory_kib\": 4294967295,\n"
                     "  \"iterations\": 0,\n"
                     "  \"parallelism\": 4,\n"
                     "  \"password_envelope\": {\n"
                     "    \"nonce\": \"\",\n"
                     "    \"ciphertext\": \"\\u0001\\u001f\x7f"
                     " tab\\t\"\n"
                     "  },\n"
                     "  \"recovery_envelope\": {\n"
                     "    \"nonce\": \"نونس\",\n"
                     "    \"ciphertext\": \"😀\"\n"
                     "  }\n"
                     "}"});
  }
  // Both kinds share every field except the two flags that follow the kind. Setup gives
  // had_database false and adopt_security true, Restore the reverse, so each of these flags is
  // seen with both values and a swap of the two would show.
  for (JournalKind kind : {JournalKind::Setup, JournalKind::Restore}) {
    Intent i;
    i.version = 255;
    // Neither 0xff nor 0xfe can occur in UTF-8. Each is replaced on its own by U+FFFD, the bytes
    // EF BF BD, so two bad bytes become six, and the valid text around them is kept.
    i.id = std::string("bad\xff\xfe id \"q\" \\ ") + "مفتاح";
    i.kind = kind;
    i.database = "قاعدة.sqlite";
    i.attachments = "a\nb";
    i.had_attachments = true;
    i.had_database = kind == JournalKind::Restore;
    i.had_security = true;
    i.adopt_security = kind == JournalKind::Setup;
    // The kind is stored as the word Setup or Restore, not as a number, so renaming it in the
    // writer would change the files.
    cases.push_back({kind == JournalKind::Setup ? "set-up journal" : "restore journal",
                     [i] { return serialize_intent(i); },
                     kind == JournalKind::Setup ? std::string("{\"version\":255,"
                                                              "\"id\":\"bad\xef\xbf\xbd"
                                                              "\xef\xbf\xbd"
                                                              " id \\\"q\\\" \\\\ مفتاح\","
                                                              "\"kind\":\"Setup\","
                                                              "\"database\":\"قاعدة.sqlite\","
                                                              "\"attachments\":\"a\\nb\","
                                                              "\"had_attachments\":true,"
                                                              "\"had_database\":false,"
                                                              "\"had_security\":true,"
                                                              "\"adopt_security\":true}")
                                                : std::string("{\"version\":255,"
                                                              "\"id\":\"bad\xef\xbf\xbd"
                                                              "\xef\xbf\xbd"
                                                              " id \\\"q\\\" \\\\ مفتاح\","
                                                              "\"kind\":\"Restore\","
                                                              "\"database\":\"قاعدة.sqlite\","
                                                              "\"attachments\":\"a\\nb\","
                                                              "\"had_attachments\":true,"
                                                              "\"had_database\":true,"
                                                              "\"had_security\":true,"
                                                              "\"adopt_security\":false}")});
  }
  {
    backup::BackupManifest m;
    m.format_version = 255;
    m.application_version = "1.0 \"بيتا\"";
    // The lowest 64-bit value checks that the minus sign and all the digits survive.
    m.schema_version = std::numeric_limits<std::int64_t>::min();
    m.created_at = "2026-01-05T10:00:00.123+02:00";
    m.database_encrypted = false;
    // This count is above the signed 64-bit maximum, so the writer has to treat it as unsigned; as
    // a signed number it would be written as -1.
    m.managed_document_count = std::numeric_limits<std::uint64_t>::max();
    cases.push_back({"backup manifest", [m] { return backup::serialize_backup_manifest(m); },
                     "{\"formatVersion\":255,"
                     "\"applicationVersion\":\"1.0 \\\"بيتا\\\"\","
                     "\"schemaVersion\":-9223372036854775808,"
                     "\"createdAt\":\"2026-01-05T10:00:00.123+02:00\","
                     "\"databaseEncrypted\":false,"
                     "\"managedDocumentCount\":18446744073709551615}"});
  }
  {
    // The emptiest manifest: a zero version and an empty application version are still written, an
    // unset case id becomes null, and a file list without entries is closed on the same line as
    // {}.
    exports::ExportManifest m;
    m.format_version = 0;
    m.application_version = "";
    m.schema_version = std::numeric_limits<std::int64_t>::max();
    m.created_at = "x";
    m.encrypted = true;
    m.scope = "installation";
    cases.push_back({"export manifest, no files", [m] { return exports::serialize_export_manifest(m).value(); },
                     "{\n"
                     "  \"formatVersion\": 0,\n"
                     "  \"applicationVersion\": \"\",\n"
                     "  \"schemaVersion\": 9223372036854775807,\n"
                     "  \"createdAt\": \"x\",\n"
                     "  \"encrypted\": true,\n"
                     "  \"scope\": \"installation\",\n"
                     "  \"caseId\": null,\n"
                     "  \"files\": {}\n"
                     "}"});
    // The same manifest is filled further for the next case. The case above captured its copy
    // before this, so its expected bytes do not change.
    m.scope = "case";
    m.case_id = "\"id\"";
    // The values are the row count, the size and the hash, in that order. An absent row count is
    // written as null, which keeps it apart from the zero of cases.csv.
    m.files["documents/مذكرة \\ \"أولى\".pdf"] = {std::nullopt, std::numeric_limits<std::uint64_t>::max(), "ab"};
    // The files are added as documents, cases, clients but written as cases.csv, clients.csv,
    // documents/..., by name. The order of insertion must not reach the file.
    m.files["cases.csv"] = {0, 0, ""};
    m.files["clients.csv"] = {std::numeric_limits<std::uint64_t>::max(), 1, std::string(64, 'f')};
    cases.push_back({"export manifest", [m] { return exports::serialize_export_manifest(m).value(); },
                     "{\n"
                     "  \"formatVersion\": 0,\n"
                     "  \"applicationVersion\": \"\",\n"
                     "  \"schemaVersion\": 9223372036854775807,\n"
                     "  \"createdAt\": \"x\",\n"
                     "  \"encrypted\": true,\n"
                     "  \"scope\": \"case\",\n"
                     "  \"caseId\": \"\\\"id\\\"\",\n"
                     "  \"files\": {\n"
                     "    \"cases.csv\": {\n"
                     "      \"rowCount\": 0,\n"
                     "      \"sizeBytes\": 0,\n"
                     "      \"sha256\": \"\"\n"
                     "    },\n"
                     "    \"clients.csv\": {\n"
                     "      \"rowCount\": 18446744073709551615,\n"
                     "      \"sizeBytes\": 1,\n"
                     "      \"sha256\": \"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff\"\n"
                     "    },\n"
                     "    \"documents/مذكرة \\\\ \\\"أولى\\\".pdf\": {\n"
                     "      \"rowCount\": null,\n"
                     "      \"sizeBytes\": 18446744073709551615,\n"
                     "      \"sha256\": \"ab\"\n"
                     "    }\n"
                     "  }\n"
                     "}"});
  }
  return cases;
}

// EXPECT_EQ lets the loop go on after a mismatch, so one run names every format whose bytes moved.
TEST(StoredFileBytes, EdgeValuesKeepTheirBytes) {
  for (const auto& c : stored_file_bytes_cases()) EXPECT_EQ(c.write(), c.bytes) << c.name;
}

}  // namespace
}  // namespace tavrilo
