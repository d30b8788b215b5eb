/*
 * Gathers a few installation facts and the log extracts, packs them into a ZIP held in memory and
 * writes that to disk as the last step. save_support_bundle drives it: it reads settings and
 * schema version through the session's database, flushes the log, has write_support_bundle fill a
 * MemoryZip, checks that the session is still the same one, and hands the bytes to
 * write_bundle_file. The dialog function runs earlier and yields just a path. Because the
 * destination is touched after the archive is complete, a failure while gathering or packing
 * leaves nothing there.
 */
#include "services/support_bundle.h"

#include <sys/utsname.h>
#include <zip.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/data_dir.h"
#include "base/file_system.h"
#include "logging/bundle_logs.h"
#include "logging/logging.h"
#include "services/session_database.h"
#include "services/vault/journal.h"
#include "shell/shell.h"
#include "state/app_state.h"
#include "db/database.h"
#include "base/ascii.h"

namespace tavrilo {

namespace fs = std::filesystem;

namespace {

// The limits and contents named here are fixed words, not derived from the code, so a change to
// what the bundle holds needs a matching change in both languages.
constexpr std::string_view kReadme =
    "\xEF\xBB\xBF"
    "حزمة دعم قادرلي / Qaderly support bundle\r\n"
    "\r\n"
    "المحتويات فقط: إصدار التطبيق، عائلة وإصدار نظام التشغيل الرقمي، معمارية الجهاز، لغة الواجهة والمظهر (القيم المعروفة فقط)، إصدار مخطط قاعدة البيانات، رموز الأخطاء الحديثة وتوقيتها، والسجلات المحلية بعد التنقيح بقائمة سماح.\r\n"
    "Contains only: application version, OS family and numeric version, architecture, interface language and theme (known values only), database schema/migration version, recent stable error codes with timestamps, and allow-listed redacted local logs.\r\n"
    "\r\n"
    "لا تحتوي على قاعدة البيانات أو المستندات أو النسخ الاحتياطية أو المفاتيح أو كلمات المرور أو مفاتيح الاسترداد أو المسارات أو أسماء المستخدمين أو الأسماء أو تفاصيل المكتب أو البريد الإلكتروني أو أرقام الهواتف أو الأرقام القومية أو محتوى السجلات القانونية. تُحذف أسطر السجل غير المعروفة.\r\n"
    "Never contains the database, documents, backups, keys, passwords, recovery keys, file paths, usernames, names, office details, emails, phone numbers, national IDs or legal record content. Unrecognized log lines are dropped.\r\n"
    "\r\n"
    "لا يرسل التطبيق هذه الحزمة. أنت تختار كيف تشاركها. قد لا تظهر أحدث الأخطاء حتى تُكتب في السجل المحلي.\r\n"
    "The app never sends this bundle. You decide how to share it. The latest errors may not appear until the local logger flushes.\r\n"
    "logs/*.log: up to 14 recent files, 1 MiB each; recent-codes.log: last 200 recognized errors. Linux version means kernel version; unavailable OS versions are null.\r\n"
    "السجلات: حتى ١٤ ملفًا حديثًا، بحد أقصى ١ ميجابايت لكل ملف؛ ملف الرموز: آخر ٢٠٠ خطأ معروف. إصدار لينكس هو إصدار النواة؛ الإصدار غير المتاح قيمته null.\r\n";

#if defined(__x86_64__)
constexpr const char* kArchitecture = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kArchitecture = "aarch64";
#else
// Null ends up as a JSON null in "system.json", so the key is present on every architecture.
constexpr const char* kArchitecture = nullptr;
#endif

// MS-DOS date and time of 1980-01-01 00:00:00, the earliest a ZIP entry can carry.
constexpr zip_uint16_t kDosDate = 0x0021;
constexpr zip_uint16_t kDosTime = 0x0000;
// Octal: 0100000 marks a regular file, 0600 lets its owner read and write. ZIP keeps a Unix mode
// in the upper 16 bits of the external attributes, so add() shifts it: 0x8180 becomes 0x81800000.
constexpr zip_uint32_t kRegularFileMode = 0100600;

// An archive built in a memory buffer. The entries' bytes are borrowed: they
// must outlive finish().
class MemoryZip {
 public:
  // A failed setup does not throw: archive_ stays null and failure_ keeps the reason, which add()
  // and finish() then return.
  MemoryZip() {
    zip_error_t error;
    zip_error_init(&error);
    buffer_ = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer_ != nullptr) {
      archive_ = zip_open_from_source(buffer_, ZIP_TRUNCATE, &error);
      if (archive_ != nullptr) {
        zip_source_keep(buffer_);  // read back after the archive is closed
      } else {
        // A failed open does not take the source over, so it is released here and the pointer
        // cleared to keep the destructor from freeing it twice.
        zip_source_free(buffer_);
        buffer_ = nullptr;
      }
    }
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    if (archive_ == nullptr) failure_ = zip_error_strerror(&error);
    zip_error_fini(&error);
  }
  // An archive not finished is thrown away without being written. The buffer goes second, as it
  // has a reference of its own from zip_source_keep; after finish() it is all that is left to
  // free.
  ~MemoryZip() {
    if (archive_ != nullptr) zip_discard(archive_);
    if (buffer_ != nullptr) zip_source_free(buffer_);
  }
  MemoryZip(const MemoryZip&) = delete;
  MemoryZip& operator=(const MemoryZip&) = delete;

  // Registers an entry; its bytes are not read until zip_close in finish() compresses them. The
  // name may be a temporary, since libzip copies it.
  Status add(const std::string& name, std::string_view bytes) {
    if (archive_ == nullptr) return AppError::zip(failure_);
    zip_source_t* source = zip_source_buffer(archive_, bytes.data(), bytes.size(), 0);
    if (source == nullptr) return archive_error();
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, 0);
    if (index < 0) {
      // libzip owns the source once the entry is added; on failure it is still ours to free.
      zip_source_free(source);
      return archive_error();
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive_, i, ZIP_CM_DEFLATE, 6) != 0 ||
        zip_file_set_dostime(archive_, i, kDosTime, kDosDate, 0) != 0 ||
        zip_file_set_external_attributes(archive_, i, 0, ZIP_OPSYS_UNIX, kRegularFileMode << 16) != 0)
      return archive_error();
    return {};
  }

  // Writes the central directory and returns the archive's bytes.
  Result<std::string> finish() {
    if (archive_ == nullptr) return AppError::zip(failure_);
    // On failure the archive stays open and the destructor discards it. On success libzip has
    // freed it, so the pointer must be cleared or it would be discarded a second time.
    if (zip_close(archive_) != 0) return archive_error();
    archive_ = nullptr;
    zip_stat_t st;
    // The size field means something only when its valid bit is set, and the string below is
    // allocated from it.
    if (zip_source_stat(buffer_, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 || zip_source_open(buffer_) != 0)
      return AppError::zip("the archive cannot be read back");
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t n = zip_source_read(buffer_, bytes.data(), st.size);
    zip_source_close(buffer_);
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) return AppError::zip("the archive cannot be read back");
    return bytes;
  }

 private:
  AppError archive_error() const { return AppError::zip(zip_strerror(archive_)); }

  zip_source_t* buffer_ = nullptr;
  zip_t* archive_ = nullptr;
  std::string failure_;
};


// The setting's text when it is one of the values the settings take, else null.
nlohmann::json known_or_null(const std::string& value, const ValueList& known) {
  // Settings come from the database as free text; matching them against a list keeps any other
  // text out of the bundle.
  if (is_one_of(known, value)) return value;
  return nullptr;
}

// Setting bit 0x20 folds ASCII capitals: 'Z' (0x5A) becomes 'z' (0x7A). So ".ZIP" and ".Zip" pass,
// while ".zipx" fails on its length.
bool ends_in_zip(const fs::path& path) {
  const std::string ext = path.extension().string();
  if (ext.size() != 4 || ext[0] != '.') return false;
  for (std::size_t i = 1; i < 4; ++i)
    if ((ext[i] | 0x20) != "zip"[i - 1]) return false;
  return true;
}

}  // namespace

std::string_view support_bundle_readme() { return kReadme; }

std::string_view take_leading_digits_and_dots(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && (is_ascii_digit(text[n]) || text[n] == '.')) ++n;
  return text.substr(0, n);
}

// Counts closed parts at each dot and the digits of the current part in run. "6.8.0-45-generic" is
// cut to "6.8.0": two dots, a last run of 1, accepted. "6..1" meets a dot with run 0, and a sixth
// digit in a part ends the scan; both give nothing.
std::optional<std::string> os_version_from_release(std::string_view release) {
  const std::string_view version = take_leading_digits_and_dots(release);
  std::size_t parts = 0;
  std::size_t run = 0;
  for (const char c : version) {
    if (c == '.') {
      if (run == 0) return std::nullopt;
      ++parts;
      run = 0;
    } else if (++run > 5) {
      return std::nullopt;
    }
  }
  // The last part has no dot after it, hence the + 1. A run of 0 means empty text or a trailing
  // dot, as in "6.1.".
  if (run == 0 || parts + 1 != 3) return std::nullopt;
  return std::string(version);
}

std::optional<std::string> os_version() {
  struct utsname name {};
  if (::uname(&name) != 0) return std::nullopt;
  return os_version_from_release(name.release);
}

std::string support_system_json(const AppSettings& settings, std::int64_t schema_version,
                                 const std::optional<std::string>& os_version) {
  // nlohmann::json keeps its keys sorted by bytes, as the file wants them.
  nlohmann::json info = nlohmann::json::object();
  info["applicationVersion"] = QADERLY_VERSION;
  // The null pointer must not reach the json constructor, which would build a string from it.
  info["architecture"] = kArchitecture != nullptr ? nlohmann::json(kArchitecture) : nlohmann::json(nullptr);
  info["osFamily"] = logging::kOsFamily;
  info["osVersion"] = os_version ? nlohmann::json(*os_version) : nlohmann::json(nullptr);
  info["schemaMigrationVersion"] = schema_version;
  info["settings"] = {{"language", known_or_null(settings.language, kLanguageList)},
                      {"theme", known_or_null(settings.theme, kThemeList)}};
  return info.dump(2);
}

// The entries borrow system, recent and the log texts, so these are declared before the archive
// and stay unchanged until finish() has read them.
Result<std::string> write_support_bundle(const fs::path& data_dir, const AppSettings& settings,
                                         std::int64_t schema_version, std::optional<std::string> os_version) {
  std::string system;
  try {
    // dump() throws on text that is not valid UTF-8; here that becomes an ordinary error result.
    system = support_system_json(settings, schema_version, os_version);
  } catch (const nlohmann::json::exception& e) {
    return AppError::json(e.what());
  }
  QX_ASSIGN(logging::BundleLogs logs, logging::gather_bundle_logs(data_dir));
  std::string recent;
  for (const std::string& line : logs.recent_failures) {
    recent += line;
    recent += '\n';
  }

  MemoryZip zip;
  QX_TRY(zip.add("README.txt", kReadme));
  QX_TRY(zip.add("system.json", system));
  for (std::size_t i = 0; i < logs.files.size(); ++i) {
    char name[32];
    // Numbered from 1 in the order gathered: index 0 gives "logs/01.log".
    std::snprintf(name, sizeof name, "logs/%02zu.log", i + 1);
    QX_TRY(zip.add(name, logs.files[i]));
  }
  QX_TRY(zip.add("recent-codes.log", recent));
  return zip.finish();
}

// "report.txt" becomes "report.zip" and "a.tar.gz" becomes "a.tar.zip". The result can differ from
// the path chosen in the dialog, so write_bundle_file makes its checks on this one.
fs::path support_bundle_path(const fs::path& destination) {
  if (ends_in_zip(destination)) return destination;
  fs::path path = destination;
  path.replace_extension(".zip");
  return path;
}

Status write_bundle_file(const fs::path& data_dir, const fs::path& destination, std::string_view bytes) {
  const fs::path target = support_bundle_path(destination);
  const fs::path folder = target.parent_path();
  // A bare name such as "x.zip" has no parent folder and is refused, rather than landing in the
  // process's working directory.
  if (folder.empty() || !target.has_filename()) return ErrorKind::Validation;
  QX_ASSIGN(bool inside, files::is_within(data_dir, target));
  if (inside) return ErrorKind::Validation;
  QX_TRY(files::check_existing_kind(target, files::Kind::File));
  QX_TRY(files::write_new_file(target, bytes));
  // The new name must survive a power cut too; without that it is no success.
  if (Status synced = files::sync_dir(folder); !synced.ok()) {
    (void)files::remove_file(target);
    return synced;
  }
  return {};
}

Result<fs::path> pick_support_bundle_destination(const App& app, const std::string& filter_label) {
  FileDialogOptions options;
  options.proposed_name = kSupportBundleFileName;
  options.filters.push_back({filter_label, {"*.zip"}});
  return single_chosen_path(app.shell->save_file_dialog(options));
}

Status save_support_bundle(const App& app, const fs::path& destination, std::uint64_t generation) {
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  if (is_vault_operation_pending(data_dir)) return ErrorKind::VaultInterrupted;
  AppSettings settings;
  std::int64_t schema = 0;
  // The connection is held just for these two reads, so other commands can use it while the
  // archive is built.
  QX_TRY(with_vault_database(app, [&](db::Connection& conn) -> Status {
    QX_ASSIGN(settings, read_app_settings(conn));
    schema = db::read_schema_version(conn);
    return {};
  }));
  // What the writer still holds belongs in the bundle too.
  logging::flush_log();
  QX_ASSIGN(std::string bytes, write_support_bundle(data_dir, settings, schema, os_version()));
  // A lock (or a new session) while the archive was built: nothing is written.
  AppState& state = *app.state;
  // Comparing generations also catches a lock followed by a new unlock, when is_unlocked() alone
  // would be true again.
  if (state.current_generation() != generation || !state.is_unlocked()) return ErrorKind::Locked;
  return write_bundle_file(data_dir, destination, bytes);
}

}  // namespace tavrilo
