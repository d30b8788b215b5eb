/*
 * Writes an export of one case or of everything: a CSV file per table, a copy of each stored
 * document, and a manifest that gives size and SHA-256 for both. run_export reads the rows inside
 * one transaction and builds the folder under a hidden staging name in the destination, then
 * renames it to its final name as the last visible step. A note in the data folder holds the
 * staging path while the run lasts, so that remove_interrupted_exports can find and clear what a
 * crash left behind. The generation number captured by the caller is compared again between rows
 * and chunks, and a change ends the run with Locked. The folder name and the CSV text are encoded
 * by the helpers in between, which also refuse malformed stamps and destinations inside the data
 * folder.
 */
#include "services/export_service.h"

#include <sqlite3.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <memory>
#include <set>
#include <vector>

#include "base/error.h"
#include "base/file_name.h"
#include "base/secret.h"
#include "base/sha256.h"
#include "base/stored_json.h"
#include "config/data_dir.h"
#include "db/database.h"
#include "db/text_fold.h"
#include "logging/logging.h"
#include "repositories/power_of_attorney_repository.h"

namespace tavrilo::exports {

namespace {

// The scope of every statement: ?1 is the case id, or NULL for everything. A
// case takes its clients, each client's current power of attorney only (not
// every one it ever had, and the one the case page shows), and the expenses
// booked on the case itself.
const std::string& export_scope_sql() {
  // Built on the first call, because the power of attorney part comes from a function. The
  // numbered parameter ?1 may occur many times and is still bound once.
  static const std::string sql =
      "WITH selected_cases AS (SELECT id FROM cases WHERE ?1 IS NULL OR id = ?1),\n"
      "selected_clients AS (SELECT id FROM clients WHERE ?1 IS NULL OR id IN (SELECT client_id FROM case_clients "
      "WHERE case_id = ?1)),\n"
      "selected_poas AS (SELECT id FROM powers_of_attorney WHERE ?1 IS NULL OR id IN (SELECT " +
      current_power_of_attorney_of("selected_clients.id") +
      " FROM selected_clients)),\n"
      "selected_expenses AS (SELECT id FROM expenses WHERE ?1 IS NULL OR case_id = ?1)";
  return sql;
}

// Used for the attachments CSV and again for the copying of documents, so both cover the same
// rows. An attachment belongs to a case through any one of its owners: the case, a client, a power
// of attorney or an expense.
constexpr std::string_view kAttachmentsFilter =
    "?1 IS NULL OR case_id = ?1 OR client_id IN (SELECT id FROM selected_clients) OR power_of_attorney_id IN "
    "(SELECT id FROM selected_poas) OR expense_id IN (SELECT id FROM selected_expenses)";

// The name serves as the SQL table and as the stem of the CSV file. The columns go into the SELECT
// as written, so their names and aliases become the CSV header, and there must be at least two for
// the ordering in table_select.
struct ExportTable {
  std::string_view name;
  std::string_view columns;
  std::string_view filter;
};

// The files in the order they are written.
constexpr std::array<ExportTable, 13> kExportTables{{
    {"clients",
     "id,internal_number,full_name,national_id,primary_phone,email,address,notes,archived_at,(archived_at IS NOT "
     "NULL) AS archived,created_at,updated_at",
     "id IN (SELECT id FROM selected_clients)"},
    {"cases",
     "id,internal_number,official_number,official_year,judicial_year,case_type,litigation_degree,court_name,"
     "circuit_name,status,filed_on,closed_on,subject,notes,archived_at,(archived_at IS NOT NULL) AS archived,"
     "created_at,updated_at",
     "id IN (SELECT id FROM selected_cases)"},
    {"powers_of_attorney",
     "id,internal_sequence,official_number,issue_year,issue_date,notary_office,notes,archived_at,(archived_at IS NOT "
     "NULL) AS archived,created_at,updated_at",
     "id IN (SELECT id FROM selected_poas)"},
    {"case_clients", "case_id,client_id,legal_capacity,notes,created_at,updated_at",
     "case_id IN (SELECT id FROM selected_cases)"},
    {"case_opponents", "id,case_id,full_name,legal_capacity,lawyer_name,phone,address,notes,created_at,updated_at",
     "case_id IN (SELECT id FROM selected_cases)"},
    {"power_of_attorney_clients", "power_of_attorney_id,client_id,created_at",
     "power_of_attorney_id IN (SELECT id FROM selected_poas) AND client_id IN (SELECT id FROM selected_clients)"},
    {"power_of_attorney_lawyers", "id,power_of_attorney_id,full_name,bar_number,notes,created_at,updated_at",
     "power_of_attorney_id IN (SELECT id FROM selected_poas)"},
    // A chain link to a hearing of another case would point outside a case export.
    {"hearings",
     "id,case_id,CASE WHEN ?1 IS NULL OR previous_hearing_id IN (SELECT id FROM hearings WHERE case_id = ?1) THEN "
     "previous_hearing_id ELSE NULL END AS previous_hearing_id,hearing_date,hearing_time,hearing_type,location,"
     "circuit_name,required_documents,notes,decision_text,status,completed_at,created_at,updated_at",
     "case_id IN (SELECT id FROM selected_cases)"},
    {"tasks", "id,client_id,case_id,title,details,notes,due_date,completed,completed_at,created_at,updated_at",
     "?1 IS NULL OR case_id = ?1"},
    {"case_fee_agreements", "id,case_id,amount_minor,agreement_date,notes,created_at,updated_at",
     "case_id IN (SELECT id FROM selected_cases)"},
    {"payments", "id,case_id,payer_client_id,amount_minor,payment_date,payment_method,notes,created_at,updated_at",
     "case_id IN (SELECT id FROM selected_cases)"},
    {"expenses", "id,case_id,client_id,amount_minor,expense_date,expense_type,notes,created_at,updated_at",
     "id IN (SELECT id FROM selected_expenses)"},
    {"attachments",
     "id,client_id,case_id,power_of_attorney_id,expense_id,original_filename,stored_filename,relative_path,"
     "('documents/' || stored_filename) AS export_path,mime_type,file_size_bytes,sha256,category,description,"
     "document_date,created_at,updated_at",
     kAttachmentsFilter},
}};

// The UTF-8 byte order mark lets spreadsheet programs recognise the encoding, without which Arabic
// or accented text may be shown wrongly.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
// The same folder name is spelled out in the export_path column of the attachments table above;
// the two must change together.
constexpr std::string_view kDocumentsFolder = "documents";

// Fails once the state's generation differs from the one captured at the start. The loops call it
// for each row or chunk, so a long run stops soon after the change.
Status check_generation(const AppState& state, std::uint64_t captured) {
  if (state.current_generation() != captured) return ErrorKind::Locked;
  return {};
}

// Puts the scope's WITH clause in front of a SELECT and binds the case id. Since the scope text
// itself contains ?1, the parameter exists even when the SELECT's own filter does not mention it.
// An absent case id has to arrive as NULL for the `?1 IS NULL` tests to select everything.
Result<db::Statement> prepare_scoped(db::Connection& connection, std::string_view select,
                                     const std::optional<std::string>& case_id) {
  const std::string& scope = export_scope_sql();
  std::string sql;
  sql.reserve(scope.size() + select.size() + 1);
  sql.append(scope).append(" ").append(select);
  QX_ASSIGN(db::Statement statement, connection.prepare(sql));
  QX_TRY(statement.bind(1, case_id));
  return statement;
}

std::string table_select(const ExportTable& table) {
  std::string s = "SELECT ";
  s.append(table.columns).append(" FROM ").append(table.name).append(" WHERE ").append(table.filter);
  // Orders by the first two columns, which makes the row order repeatable. The second matters for
  // link tables such as case_clients, where one case_id can stand in several rows.
  s.append(" ORDER BY 1,2");
  return s;
}

// The character starting at `at`, or nullopt for a byte that is not valid UTF-8.
std::optional<char32_t> next_char(std::string_view text, std::size_t& at) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  // U8_NEXT works on 32-bit offsets, so the text must be shorter than 2 GiB, and `at` must lie
  // before its end. It moves past a malformed sequence as well, so a caller's loop makes progress
  // on bad input.
  auto i = static_cast<int32_t>(at);
  UChar32 c = 0;
  U8_NEXT(s, i, static_cast<int32_t>(text.size()), c);
  at = static_cast<std::size_t>(i);
  if (c < 0) return std::nullopt;
  return static_cast<char32_t>(c);
}

// Includes the spaces outside ASCII, so that a no-break space before an equals sign does not hide
// a formula from needs_formula_prefix.
bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Tells whether a spreadsheet could take the text for a formula, judged by its first character
// that is not white space. "  =1+1" and "+20" need the prefix; "12-5" does not, because the 1 is
// met first.
bool needs_formula_prefix(std::string_view text) {
  if (text.empty()) return false;
  const char first = text.front();
  // Tested before the loop, which would skip tab and line breaks as white space. A leading
  // apostrophe counts too: 'a is written as ''a, so an apostrophe at the start of an exported text
  // is one that was added, and removing it restores the value.
  if (first == '\'' || first == '\t' || first == '\r' || first == '\n') return true;
  for (std::size_t at = 0; at < text.size();) {
    auto c = next_char(text, at);
    if (!c) return false;
    if (is_unicode_white_space(*c)) continue;
    return *c == U'=' || *c == U'+' || *c == U'-' || *c == U'@';
  }
  return false;
}

// Writes a tilde and two hex digits, so a slash becomes ~2F. The tilde is not among the characters
// kept as they are and turns into ~7E itself, which keeps an escape distinct from literal text.
void append_hex_byte(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.push_back('~');
  out.push_back(kDigits[byte >> 4]);
  out.push_back(kDigits[byte & 0x0F]);
}

// Full Unicode lower-casing in the root locale, for comparing stored names the
// way a case-insensitive file system does.
std::string lower_case(std::string_view text) {
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                            status);
  // If ICU fails, the name is compared in its own spelling, so only an exact duplicate of that
  // spelling would be noticed.
  if (U_FAILURE(status)) return std::string(text);
  return out;
}

// The CSV file's 8 KiB write buffer; every flush of it is one write of the seam.
class BufferedWriter {
 public:
  explicit BufferedWriter(files::OutFile& file) : file_(file) { buffer_.reserve(kExportCsvBufferBytes); }

  // Fills the buffer piece by piece. With 8190 bytes held and 5 more given, 2 complete the buffer,
  // it is flushed, and the remaining 3 start the next one.
  Status append(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t room = kExportCsvBufferBytes - buffer_.size();
      const std::size_t n = std::min(room, bytes.size());
      buffer_.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
      // Flushing as soon as the buffer is full guarantees room at the start of the next round;
      // with no room, n would be 0 and the loop would not end.
      if (buffer_.size() == kExportCsvBufferBytes) QX_TRY(flush());
    }
    return {};
  }

  // Must be called after the last append, as there is no destructor that writes the rest. The
  // buffer is emptied even when the write fails, so a failed block is not tried again.
  Status flush() {
    if (buffer_.empty()) return {};
    Status status = file_.write(buffer_);
    buffer_.clear();
    return status;
  }

 private:
  files::OutFile& file_;
  std::string buffer_;
};

// Removes a folder and everything below it, links never followed. Failures are
// left as they are: the caller has already failed, or has already succeeded.
void remove_tree(const fs::path& path) {
  auto info = files::link_status(path);
  if (!info.ok() || !info->has_value()) return;
  if ((*info)->kind != files::Kind::Directory) {
    (void)files::remove_file(path);
    return;
  }
  // The contents go before the folder itself. An entry that cannot be removed does not stop the
  // others, and callers use is_gone to learn whether the whole tree went.
  if (auto names = files::list_dir(path); names.ok())
    for (const auto& name : *names) remove_tree(path / name);
  (void)files::remove_dir(path);
}

// run_export composes the names of the note and the staging folder from these parts and the
// clean-up recognises them by the same parts. After a change here, leftovers under the earlier
// names would no longer be found.
constexpr std::string_view kNotePrefix = "export-";
constexpr std::string_view kNoteSuffix = ".pending";
constexpr std::string_view kStagingSuffix = ".partial";
constexpr std::string_view kExportLogTarget = "tavrilo_lib::export";

// Guards the recursive removal in the clean-up: the name must have the form that run_export gives
// a staging folder. The leading dot is tested first because substr(1) throws on an empty name.
bool is_staging_name(std::string_view name) {
  return name.starts_with(".") && is_uuid_name(name.substr(1), kExportFolderPrefix, kStagingSuffix);
}

// Gone when nothing is there any more (a link counts as there).
bool is_gone(const fs::path& path) {
  // A status that cannot be read counts as not gone, so the note is kept while the folder's fate
  // is unknown.
  auto info = files::link_status(path);
  return info.ok() && !info->has_value();
}

// Owns the staging folder, and the note that names it, from the note's writing
// until the run returns: the folder is removed, and the note only once the
// folder is really gone.
class StagingGuard {
 public:
  StagingGuard(fs::path path, fs::path note) : path_(std::move(path)), note_(std::move(note)) {}
  // A copy would run the removal a second time, and at a moment its owner did not choose.
  StagingGuard(const StagingGuard&) = delete;
  StagingGuard& operator=(const StagingGuard&) = delete;
  ~StagingGuard() {
    // After a successful rename nothing stands under the staging name, so this does nothing and
    // just the note goes. After an early return it clears the half-built folder. Either way the
    // same destructor serves.
    remove_tree(path_);
    if (is_gone(path_)) (void)files::remove_file(note_);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  fs::path note_;
};

struct DocumentRow {
  std::string relative_path;
  std::string stored_filename;
  std::int64_t file_size_bytes = 0;
  std::string sha256;
};

// Takes the columns in the order of the SELECT in run_export. SQLite can hold any type in an
// ordinary column and converts silently on reading, so a NULL or a number in place of text is
// refused here instead of passing as a converted value.
Result<DocumentRow> read_document_row(const db::Statement& row) {
  sqlite3_stmt* st = row.handle();
  for (int column : {0, 1, 3})
    if (sqlite3_column_type(st, column) != SQLITE_TEXT) return AppError(ErrorKind::Sql, "attachment column type");
  if (sqlite3_column_type(st, 2) != SQLITE_INTEGER) return AppError(ErrorKind::Sql, "attachment column type");
  return DocumentRow{row.column_text(0), row.column_text(1), row.column_int64(2), row.column_text(3)};
}

// Carries run_export's locals by reference and must not outlive them. The set is its own and
// collects the lower-cased names copied so far; the entries are shared with the CSV files and end
// up in the manifest.
struct RunContext {
  const AppState& state;
  std::uint64_t generation;
  const fs::path& attachments_dir;
  const fs::path& staging;
  std::vector<char>& buffer;
  std::set<std::string> document_names;
  std::map<std::string, ExportFileEntry>& entries;
};

// Copies one document into the staging folder and records its size and digest. Any row that does
// not fit its file ends the whole export, so the result has no silently omitted document.
Status copy_export_document(RunContext& run, const db::Statement& statement) {
  QX_TRY(check_generation(run.state, run.generation));
  QX_ASSIGN(DocumentRow row, read_document_row(statement));
  // The stored name is the only path of a document; anything else in the row
  // would let a damaged database point the copy outside the store.
  if (row.relative_path != row.stored_filename) return ErrorKind::Validation;
  // Has to come before the name is joined to a path below.
  if (!is_safe_file_name(row.stored_filename)) return ErrorKind::Validation;
  // Two names that differ only in letter case would collide on the file systems
  // the export is likely to be copied to.
  if (!run.document_names.insert(lower_case(row.stored_filename)).second) return ErrorKind::Validation;

  const fs::path source_path = run.attachments_dir / row.stored_filename;
  // The status is that of the entry itself, so a symbolic link in the store fails the test for a
  // regular file and is not copied through.
  QX_ASSIGN(auto info, files::link_status(source_path));
  if (!info) return AppError::io(row.stored_filename + ": missing from the attachment store");
  if (info->kind != files::Kind::File) return ErrorKind::Validation;

  const std::string key = std::string(kDocumentsFolder) + "/" + row.stored_filename;
  const fs::path target_path = run.staging / kDocumentsFolder / row.stored_filename;
  QX_ASSIGN(files::InFile source, files::InFile::open(source_path));
  QX_ASSIGN(files::OutFile target, create_export_file(target_path));
  for (;;) {
    QX_TRY(check_generation(run.state, run.generation));
    QX_ASSIGN(std::size_t n, target.copy_from(source, kExportCopyChunkBytes, run.buffer));
    if (n == 0) break;
  }
  QX_TRY(target.close());

  // Reads the finished copy back, so the comparison below covers the writing as well as the
  // source. A negative stored size is refused before the cast, which would turn -1 into the
  // largest 64-bit number.
  QX_ASSIGN(ExportFileEntry entry, hash_export_file(target_path, run.state, run.generation, run.buffer));
  // The copy must be the document the row describes: the same size and the same
  // digest text (a digest stored in upper case is not the one this program writes).
  if (row.file_size_bytes < 0 || entry.size_bytes != static_cast<std::uint64_t>(row.file_size_bytes) ||
      entry.sha256 != row.sha256)
    return ErrorKind::Validation;
  // The row count keeps its default for a document; run_export sets it for CSV files.
  run.entries[key] = std::move(entry);
  return {};
}

// The month must be 1 to 12, as it indexes the table. A century is a leap year when 400 divides
// it: February has 28 days in 1900 and 29 in 2000.
int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

}  // namespace

// Accepts YYYY-MM-DD-HHMM and checks that the day exists in its month: day 31 in month 04 fails at
// the last line, and hour 24 at the range test.
bool is_export_stamp(std::string_view stamp) {
  // The fixed positions used below rely on this length.
  if (stamp.size() != 15) return false;
  // Gives -1 for a part with a character other than 0 to 9, and the lower bounds below turn that
  // into a refusal.
  auto number = [&](std::size_t at, std::size_t length) -> int {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      if (stamp[i] < '0' || stamp[i] > '9') return -1;
      value = value * 10 + (stamp[i] - '0');
    }
    return value;
  };
  if (stamp[4] != '-' || stamp[7] != '-' || stamp[10] != '-') return false;
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2), hour = number(11, 2),
            minute = number(13, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59)
    return false;
  return day <= days_in_month(year, month);
}

// Returns the resolved folder, and the caller should export to that one and not to the path as
// picked.
Result<fs::path> validate_export_destination(const fs::path& data_dir, const fs::path& picked) {
  QX_ASSIGN(auto there, files::status(picked));
  if (!there) return AppError::io("export destination: " + picked.string() + " is gone");
  QX_TRY(files::check_existing_kind(picked, files::Kind::Directory));
  auto resolved = files::canonical(picked);
  if (!resolved.ok()) return AppError::io("export destination: " + resolved.error().display());
  const fs::path folder = std::move(resolved).value();
  // Compared after links are resolved, so a link elsewhere that leads into the data folder is
  // recognised as inside it.
  QX_ASSIGN(bool inside, files::is_within(data_dir, folder));
  if (inside) return ErrorKind::Validation;
  return folder;
}

// Appends the encoded case number for a case export: 12/2024 gives the ending -case-12~2F2024. An
// unknown case id is CaseNotFound.
Result<std::string> export_folder_name(db::Connection& connection, const std::optional<std::string>& case_id,
                                       std::string_view stamp) {
  if (!is_export_stamp(stamp)) return ErrorKind::Validation;
  std::string name = std::string(kExportFolderPrefix) + std::string(stamp);
  if (!case_id) return name;
  QX_ASSIGN(db::Statement row,
            connection.query_row("SELECT internal_number FROM cases WHERE id = ?1", ErrorKind::CaseNotFound, *case_id));
  return name + "-case-" + encode_export_file_name(row.column_text(0));
}

// Keeps ASCII letters, digits, hyphen and underscore, and beyond ASCII the alphabetic characters
// and numbers; anything else becomes one escape per UTF-8 byte. A dot gives ~2E and an en dash
// ~E2~80~93, while é stays.
std::string encode_file_name_char(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  // The range test precedes isalnum, whose behaviour is undefined for values that do not fit an
  // unsigned char.
  if ((c < 0x80 && (std::isalnum(static_cast<int>(c)) != 0 || c == U'-' || c == U'_')) ||
      (c >= 0x80 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) &&
       (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) != 0 || u_charType(cp) == U_DECIMAL_DIGIT_NUMBER ||
        u_charType(cp) == U_LETTER_NUMBER || u_charType(cp) == U_OTHER_NUMBER))) {
    std::string out(4, '\0');
    std::size_t length = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(out.data()), length, cp);
    out.resize(length);
    return out;
  }
  std::array<std::uint8_t, 4> bytes{};
  std::size_t length = 0;
  // A value above U+10FFFF has no UTF-8 form and yields an empty string.
  if (c <= 0x10FFFF) U8_APPEND_UNSAFE(bytes.data(), length, cp);
  std::string out;
  for (std::size_t i = 0; i < length; ++i) append_hex_byte(out, bytes[i]);
  return out;
}

std::string encode_export_file_name(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (auto c = next_char(text, at)) {
      out += encode_file_name_char(*c);
    } else {
      // The bytes of a malformed sequence are escaped one by one, so a lone FF becomes ~FF and is
      // not lost.
      for (std::size_t i = start; i < at; ++i) append_hex_byte(out, static_cast<unsigned char>(text[i]));
    }
  }
  return out;
}

// Quotes every text, so commas and line breaks need no further care, and doubles inner quotes. The
// text =A"1 is written as "'=A""1".
std::string csv_text_field(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 3);
  out.push_back('"');
  if (needs_formula_prefix(text)) out.push_back('\'');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

Result<files::OutFile> create_export_file(const fs::path& path) { return files::OutFile::create(path, files::Create::New); }

// Reads the file from disk in pieces of the buffer's size and counts the bytes actually read. The
// buffer must not be empty: a read of zero bytes means the end here, and the digest would cover
// nothing.
Result<ExportFileEntry> hash_export_file(const fs::path& path, const AppState& state,
                                         std::uint64_t captured_generation, std::span<char> buffer) {
  QX_ASSIGN(files::InFile file, files::InFile::open(path));
  Sha256 sha;
  ExportFileEntry entry;
  for (;;) {
    QX_TRY(check_generation(state, captured_generation));
    QX_ASSIGN(std::size_t n, file.read(buffer.data(), buffer.size()));
    if (n == 0) break;
    sha.update(std::string_view(buffer.data(), n));
    entry.size_bytes += n;
  }
  entry.sha256 = sha.hex();
  // An empty digest means that hashing failed; without this test it would reach the manifest as if
  // it were a value.
  if (entry.sha256.empty()) return AppError(ErrorKind::Operation, "SHA-256 unavailable");
  return entry;
}

namespace {

// The quoted names are the keys in the manifest, independent of the member names.
constexpr StoredField<ExportFileEntry> kExportFileFields[] = {
    {"rowCount", &ExportFileEntry::row_count},
    {"sizeBytes", &ExportFileEntry::size_bytes},
    {"sha256", &ExportFileEntry::sha256},
};

// Each file under its relative path, in the paths' byte order.
ojson export_files_json(const ExportManifest& manifest) {
  ojson files = ojson::object();
  for (const auto& [key, entry] : manifest.files) files[key] = stored_object<ExportFileEntry>(kExportFileFields, entry);
  return files;
}

// After the header's four keys.
constexpr StoredField<ExportManifest> kExportManifestFields[] = {
    {"encrypted", &ExportManifest::encrypted},
    {"scope", &ExportManifest::scope},
    {"caseId", &ExportManifest::case_id},
    {"files", &export_files_json},
};

}  // namespace

Result<std::string> serialize_export_manifest(const ExportManifest& manifest) {
  try {
    // dump throws on a string that is not valid UTF-8, for instance in the case id; the catch
    // turns that into an ordinary error.
    return manifest_object<ExportManifest>(kExportManifestFields, manifest).dump(2);
  } catch (const ojson::exception& e) {
    return AppError::json(e.what());
  }
}

// Takes a bound statement that has not been stepped, writes the header and then each row, and
// returns the number of rows. On an error the partial file stays behind, and run_export's staging
// guard removes it with the folder.
Result<std::uint64_t> write_export_csv(db::Statement& statement, const fs::path& path, const AppState& state,
                                       std::uint64_t captured_generation) {
  QX_ASSIGN(files::OutFile file, create_export_file(path));
  BufferedWriter out(file);
  sqlite3_stmt* st = statement.handle();
  const int columns = sqlite3_column_count(st);
  QX_TRY(out.append(kBom));
  for (int i = 0; i < columns; ++i) {
    if (i > 0) QX_TRY(out.append(","));
    const char* name = sqlite3_column_name(st, i);
    // SQLite returns a null name when it runs out of memory.
    if (name == nullptr) return AppError(ErrorKind::Sql, "column name");
    // Written without quotes, as the names come from kExportTables and contain no comma or quote.
    QX_TRY(out.append(name));
  }
  QX_TRY(out.append(kLineEnd));

  std::uint64_t rows = 0;
  // The longest 64-bit integer, -9223372036854775808, has 20 characters, so to_chars cannot run
  // out of room and its error code is not looked at.
  std::array<char, 24> digits{};
  for (;;) {
    QX_ASSIGN(bool has_row, statement.step());
    if (!has_row) break;
    QX_TRY(check_generation(state, captured_generation));
    for (int i = 0; i < columns; ++i) {
      if (i > 0) QX_TRY(out.append(","));
      switch (sqlite3_column_type(st, i)) {
        // NULL leaves nothing between the commas, while an empty text is written as two quotes, so
        // the two can be told apart.
        case SQLITE_NULL:
          break;
        case SQLITE_INTEGER: {
          auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), sqlite3_column_int64(st, i));
          QX_TRY(out.append(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data()))));
          break;
        }
        case SQLITE_TEXT: {
          // The view points into SQLite's memory and is valid until the next step; csv_text_field
          // copies it before then.
          const std::string_view text = statement.column_text_view(i);
          if (!db::is_valid_utf8(text)) return ErrorKind::Validation;
          QX_TRY(out.append(csv_text_field(text)));
          break;
        }
        default:  // REAL and BLOB have no faithful text form here
          return ErrorKind::Validation;
      }
    }
    QX_TRY(out.append(kLineEnd));
    ++rows;
  }
  // Writes the last, partly filled block, which closing the file alone would leave out.
  QX_TRY(out.flush());
  QX_TRY(file.close());
  return rows;
}

// Returns the final folder, or an error after the staging folder has been cleared as far as
// possible. The destination is expected to have passed validate_export_destination, which is not
// repeated here.
Result<fs::path> run_export(db::Connection& connection, const fs::path& data_dir, const fs::path& destination,
                            const std::optional<std::string>& case_id, const std::string& stamp,
                            const AppState& state, std::uint64_t captured_generation) {
  QX_TRY(check_generation(state, captured_generation));
  // One read transaction: the files and the documents show one state of the database.
  QX_ASSIGN(db::Transaction transaction, connection.begin_transaction());
  // Comes before anything is written, so a bad stamp or an unknown case leaves no trace on disk.
  QX_ASSIGN(std::string folder_name, export_folder_name(connection, case_id, stamp));

  const fs::path final_path = destination / folder_name;
  // An early answer that spares the work of a whole export. The rename at the end decides again,
  // as the name may be taken meanwhile.
  QX_ASSIGN(auto existing, files::link_status(final_path));
  if (existing) return AppError(ErrorKind::Operation, folder_name + " already exists");

  const fs::path attachments_dir = data_dir / kAttachmentsFolderName;
  // Lies beside the final folder, so that the last step can be a rename within one file system and
  // not a copy.
  const fs::path staging_path =
      destination / ("." + std::string(kExportFolderPrefix) + new_uuid_v4() + std::string(kStagingSuffix));
  // The note is on disk before the folder it names can be.
  const fs::path note = data_dir / (std::string(kNotePrefix) + new_uuid_v4() + std::string(kNoteSuffix));
  // No folder exists yet at this point, so a half-written note has nothing to account for and can
  // go at once.
  if (Status noted = files::write_file(note, staging_path.native(), files::Create::New); !noted.ok()) {
    (void)files::remove_file(note);
    return noted.error();
  }
  StagingGuard staging(staging_path, note);
  // Makes the note's directory entry durable. Otherwise a power loss could keep the staging folder
  // and lose the note that leads to it.
  QX_TRY(files::sync_dir(data_dir));
  QX_TRY(files::make_dir(staging_path, false));
  QX_TRY(files::make_dir(staging_path / kDocumentsFolder, false));

  std::vector<char> buffer(kExportChunkBytes, '\0');
  std::map<std::string, ExportFileEntry> entries;

  for (const ExportTable& table : kExportTables) {
    QX_ASSIGN(db::Statement statement, prepare_scoped(connection, table_select(table), case_id));
    const std::string file_name = std::string(table.name) + ".csv";
    const fs::path path = staging_path / file_name;
    QX_ASSIGN(std::uint64_t rows, write_export_csv(statement, path, state, captured_generation));
    // The CSV file is already closed, so the size and digest are those of the complete file. The
    // buffer is shared with the copying of documents.
    QX_ASSIGN(ExportFileEntry entry, hash_export_file(path, state, captured_generation, buffer));
    entry.row_count = rows;
    entries[file_name] = std::move(entry);
  }

  {
    // The column order is the one read_document_row expects.
    std::string select = "SELECT relative_path,stored_filename,file_size_bytes,sha256 FROM attachments WHERE ";
    select.append(kAttachmentsFilter).append(" ORDER BY id");
    QX_ASSIGN(db::Statement documents, prepare_scoped(connection, select, case_id));
    RunContext run{state, captured_generation, attachments_dir, staging_path, buffer, {}, entries};
    for (;;) {
      QX_ASSIGN(bool has_row, documents.step());
      if (!has_row) break;
      QX_TRY(copy_export_document(run, documents));
    }
  }
  // One flush of the whole file system for every CSV file, every copy and the
  // folders' entries: a flush per file costs more than the copying itself on
  // an office's thousands of documents. The manifest is written only after it,
  // so it never describes a file that is not yet on disk.
  QX_TRY(files::sync_file_system(staging_path));

  ExportManifest manifest;
  manifest.schema_version = db::read_schema_version(connection);
  manifest.created_at = db::format_timestamp_now();
  manifest.scope = case_id ? "case" : "installation";
  manifest.case_id = case_id;
  // Empties the map. The manifest is therefore complete before its own file is written and does
  // not list itself.
  manifest.files = std::move(entries);
  QX_ASSIGN(std::string manifest_text, serialize_export_manifest(manifest));
  {
    QX_ASSIGN(files::OutFile file, create_export_file(staging_path / "manifest.json"));
    QX_TRY(file.write(manifest_text));
    // The flush of the file system came earlier, so the manifest and, below, its entry in the
    // folder need their own.
    QX_TRY(file.sync());
    QX_TRY(file.close());
  }
  QX_TRY(files::sync_dir(staging_path));

  QX_TRY(transaction.commit());
  // The last chance to stop before the export appears under its final name; the commit has already
  // ended the read transaction.
  QX_TRY(check_generation(state, captured_generation));

  // Never over anything: a plain rename would replace an empty folder that
  // appeared under the final name meanwhile.
  QX_TRY(files::rename_no_replace(staging_path, final_path));
  if (Status synced = files::sync_dir(destination); !synced.ok()) {
    // Not durable, so not a success: take the folder back out of its final
    // name, and the guard removes it.
    (void)files::rename_no_replace(final_path, staging_path);
    return synced.error();
  }
  return final_path;
}

// Must not run beside an export: the note of a running one looks just like a leftover, and its
// staging folder would be removed. Failures are not reported; a folder that could not be removed
// keeps its note, and the next call tries again.
void remove_interrupted_exports(const fs::path& data_dir) {
  auto names = files::list_dir(data_dir);
  if (!names.ok()) return;
  int removed = 0, waiting = 0;
  for (const std::string& name : *names) {
    if (!is_uuid_name(name, kNotePrefix, kNoteSuffix)) continue;
    const fs::path note = data_dir / name;
    // Reads at most 65536 bytes; a note that cannot be read stays where it is.
    auto text = files::read_file(note, 64 << 10);
    if (!text.ok()) continue;
    const fs::path staging(*text);
    // The text of the note decides what is removed recursively, so the path must be absolute and
    // its last part must have the staging form. A note with any other text is just deleted.
    if (staging.is_absolute() && is_staging_name(staging.filename().native())) {
      if (!files::is_directory(staging.parent_path())) {
        ++waiting;  // its drive is not there now: the note waits for it
        continue;
      }
      // Nothing stands there when the run ended before creating the folder or after renaming it;
      // then the note alone goes.
      auto info = files::link_status(staging);
      if (info.ok() && info->has_value() && (*info)->kind == files::Kind::Directory) {
        remove_tree(staging);
        // Part of the folder remains, so the note has to stay with it.
        if (!is_gone(staging)) continue;
        ++removed;
      }
    }
    (void)files::remove_file(note);
  }
  if (removed > 0 || waiting > 0)
    logging::log_info(kExportLogTarget, "interrupted export cleaned up", {{"removed", removed}, {"waiting", waiting}});
}

}  // namespace tavrilo::exports
