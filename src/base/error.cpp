/*
 * Turns failures into the one object the page receives. Code elsewhere returns an AppError holding
 * just a kind, plus its own text for wrapped failures; the code, Arabic message and English text
 * are looked up by that kind in a constant table. map_sqlite_error and io_error_from_errno build
 * such errors from database and system failures. At the boundary, app_error_to_invoke_error
 * reports the code to the installed hook and then builds the JSON. The hook is the only mutable
 * state here, and a reader-writer mutex guards it.
 */
#include "base/error.h"

#include <array>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace tavrilo {
namespace {

// Shared by the Operation row and the four wrapping rows, so the user reads the same sentence
// whichever of them failed. It must stand before kTable, which copies the view; the literal itself
// lives as long as the program.
constexpr std::string_view kFailed = "تعذر إتمام العملية بأمان.";

// Found by position, not by name: error_info uses the enum value as the index, so the rows must
// stand in the order of QX_ERROR_KINDS. DeletionNotArchived is 0 and Zip is 44. Two swapped rows
// would still compile and give each kind the other's code and message. A row too many does not
// compile, but a missing one leaves an ErrorInfo with empty texts at the end.
constexpr std::array<ErrorInfo, kErrorKindCount> kTable{{
    {"DeletionNotArchived", "DELETION_NOT_ARCHIVED", "أرشف السجل والقضايا والتوكيلات الخاصة به أولًا.",
     "archive the record and its exclusive dependents first"},
    {"DeletionSharedIntegrity", "DELETION_SHARED_INTEGRITY",
     "تعذر الحذف لوجود سجلات مشتركة؛ لن تُحذف بيانات موكل آخر.", "deletion would affect shared records"},
    {"DeletionPreviewExpired", "DELETION_PREVIEW_EXPIRED", "تغيرت البيانات؛ راجع معاينة الحذف مرة أخرى.",
     "deletion preview expired; review again"},
    {"OperationBusy", "OPERATION_BUSY", "توجد عملية قيد التنفيذ؛ حاول مرة أخرى بعد اكتمالها.",
     "Operation in progress"},
    {"InvalidPassword", "INVALID_PASSWORD", "كلمة المرور غير صحيحة.", "invalid password"},
    {"Locked", "APP_LOCKED", "التطبيق مقفل.", "application is locked"},
    {"Initialized", "ALREADY_INITIALIZED", "تم إعداد التطبيق بالفعل.", "application already initialized"},
    {"InvalidRecovery", "RECOVERY_KEY_INVALID", "مفتاح الاسترداد غير صحيح.", "invalid recovery key"},
    {"BackupInvalid", "BACKUP_CORRUPTED", "ملف النسخة الاحتياطية غير صالح.", "backup is invalid"},
    {"BackupKeyMismatch", "BACKUP_KEY_MISMATCH", "هذه النسخة الاحتياطية أُنشئت في تثبيت آخر ولا يمكن فتحها هنا.",
     "backup key does not belong to this vault"},
    {"BackupNewerVersion", "BACKUP_NEWER_VERSION", "أُنشئت هذه النسخة الاحتياطية بإصدار أحدث من التطبيق.",
     "backup was made by a newer version"},
    {"LegacyDataMigrationRequired", "LEGACY_DATA_MIGRATION_REQUIRED",
     "تحتوي قاعدة البيانات القديمة على سجلات وتحتاج إلى ترحيل مخصص قبل التحديث.",
     "a populated legacy vault needs an explicit conversion"},
    {"VaultInterrupted", "VAULT_INTERRUPTED", "عملية مساحة العمل غير مكتملة وتحتاج إلى الاسترداد.",
     "vault operation interrupted; recovery required"},
    {"VaultMissing", "VAULT_MISSING", "قاعدة بيانات مساحة العمل غير موجودة.", "vault database missing"},
    {"VaultIncomplete", "VAULT_INCOMPLETE", "ملفات مساحة العمل غير مكتملة.", "vault artifacts incomplete"},
    {"VaultCorrupt", "VAULT_CORRUPT", "تعذر قراءة قاعدة بيانات مساحة العمل بأمان.", "vault database corrupt"},
    {"VaultNewerSchema", "VAULT_NEWER_SCHEMA", "تحتاج مساحة العمل إلى إصدار أحدث من التطبيق.",
     "vault requires a newer application"},
    {"Validation", "VALIDATION_FAILED", "تحقق من البيانات المدخلة.", "validation failed"},
    {"ClientNotFound", "CLIENT_NOT_FOUND", "لم يتم العثور على الموكل.", "client not found"},
    {"CaseNotFound", "CASE_NOT_FOUND", "لم يتم العثور على القضية.", "case not found"},
    {"PowerOfAttorneyNotFound", "POWER_OF_ATTORNEY_NOT_FOUND", "لم يتم العثور على التوكيل.",
     "power of attorney not found"},
    {"ClientHasActivePowerOfAttorney", "CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY",
     "لهذا الموكل توكيل ساري بالفعل؛ أرشفه أولًا قبل إضافة توكيل آخر.",
     "client already has an active power of attorney"},
    {"LinkCaseOrClient", "LINK_CASE_OR_CLIENT", "اربط السجل بقضية أو بموكل، وليس بالاثنين معًا.",
     "a record is linked to a case or to a client, not both"},
    {"HearingNotFound", "HEARING_NOT_FOUND", "لم يتم العثور على الجلسة.", "hearing not found"},
    {"ClientProbableDuplicate", "CLIENT_PROBABLE_DUPLICATE", "يوجد موكل مشابه محتمل بالفعل.",
     "client is a probable duplicate"},
    {"ClientNumberTaken", "CLIENT_NUMBER_TAKEN", "رقم الموكل مستخدم بالفعل.", "client number is already used"},
    {"CaseNumberTaken", "CASE_NUMBER_TAKEN", "رقم القضية مستخدم بالفعل.", "case number is already used"},
    {"PowerOfAttorneyNumberTaken", "POWER_OF_ATTORNEY_NUMBER_TAKEN", "الرقم الداخلي للتوكيل مستخدم بالفعل.",
     "power of attorney number is already used"},
    {"CaseMustHaveClient", "CASE_MUST_HAVE_CLIENT", "يجب أن تحتوي القضية على موكل واحد على الأقل.",
     "case must have at least one client"},
    {"CaseClientHasPayments", "CASE_CLIENT_HAS_PAYMENTS", "لا يمكن إزالة موكل له دفعات مرتبطة بالقضية.",
     "case client has payments"},
    {"ClientArchived", "CLIENT_ARCHIVED", "لا يمكن إضافة موكل مؤرشف.", "client is archived"},
    {"CaseArchived", "CASE_ARCHIVED", "القضية مؤرشفة؛ استعدها أولًا لتعديلها.", "case is archived"},
    {"BackupMissing", "BACKUP_MISSING", "لا توجد نسخة احتياطية بعد.", "no backup yet"},
    {"TaskNotFound", "TASK_NOT_FOUND", "لم يتم العثور على المهمة.", "task not found"},
    {"AttachmentSourceMissing", "ATTACHMENT_SOURCE_MISSING", "تعذر العثور على الملف المصدر للمرفق.",
     "attachment source missing"},
    {"AttachmentNotFound", "ATTACHMENT_NOT_FOUND", "لم يتم العثور على المرفق.", "attachment not found"},
    {"PaymentNotFound", "PAYMENT_NOT_FOUND", "لم يتم العثور على الدفعة.", "payment not found"},
    {"ExpenseHasAttachments", "EXPENSE_HAS_ATTACHMENTS", "احذف مرفقات المصروف أولًا قبل حذف المصروف.",
     "expense has attachments"},
    {"ExpenseNotFound", "EXPENSE_NOT_FOUND", "لم يتم العثور على المصروف.", "expense not found"},
    {"Operation", "OPERATION_FAILED", kFailed, "operation could not be completed"},
    {"Cancelled", "OPERATION_CANCELLED", "تم إلغاء العملية.", "operation cancelled by user"},
    {"Io", "OPERATION_FAILED", kFailed, ""},
    {"Sql", "OPERATION_FAILED", kFailed, ""},
    {"Json", "OPERATION_FAILED", kFailed, ""},
    {"Zip", "OPERATION_FAILED", kFailed, ""},
}};

// Taken shared while the hook runs and exclusively while it is replaced, so several threads can
// report failures at the same time.
std::shared_mutex g_hook_mutex;
// Empty until set_command_failed_hook is called, and std::function throws when called empty, hence
// the test before the call.
CommandFailedHook g_hook;

// These kinds have no English text in the table; their text comes from whoever made the error. A
// new wrapping kind must be added here too, or display() would return its empty table entry.
bool is_wrapping(ErrorKind k) {
  return k == ErrorKind::Io || k == ErrorKind::Sql || k == ErrorKind::Json || k == ErrorKind::Zip;
}

}  // namespace

// The reference points into static storage, so it and the views taken from it, such as
// AppError::code(), stay valid after the error itself is gone. The index is not checked: the kind
// must be one of the declared enumerators.
const ErrorInfo& error_info(ErrorKind kind) { return kTable[static_cast<std::size_t>(kind)]; }

// The only place that fills details_; an error made through the constructors keeps it null. The
// candidates are moved in, not copied.
AppError AppError::probable_duplicate(ojson candidates) {
  AppError e(ErrorKind::ClientProbableDuplicate);
  e.details_ = std::move(candidates);
  return e;
}

// Only the wrapping kinds return wrapped_. For any other kind the table's text is returned, even
// if the constructor was given a text of its own.
std::string AppError::display() const {
  if (is_wrapping(kind_)) return wrapped_;
  return std::string(error_info(kind_).english);
}

// Waits until hooks that are running have returned, so the old hook is no longer in use once this
// returns. Passing an empty function switches the reporting off.
void set_command_failed_hook(CommandFailedHook hook) {
  std::unique_lock lock(g_hook_mutex);
  g_hook = std::move(hook);
}

// The wrapped text of an Io, Sql, Json or Zip error is not put into the object: the page gets
// OPERATION_FAILED and the general message, while the detail stays available through display().
ojson app_error_to_invoke_error(const AppError& error) {
  ojson details = nullptr;
  if (error.is(ErrorKind::ClientProbableDuplicate)) {
    // The page gets an array for this kind in every case: an error made from the bare kind has
    // null details and is sent as [].
    details = error.details().is_array() ? error.details() : ojson::array();
  }
  {
    // The hook runs with the lock held, so it must not call set_command_failed_hook: that would
    // wait for the lock its own thread holds. The block ends before the JSON is built, which keeps
    // the lock short.
    std::shared_lock lock(g_hook_mutex);
    if (g_hook) g_hook(error.code());
  }
  // An ordered object, so the keys are written in the order they are added below.
  ojson body = ojson::object();
  body["code"] = std::string(error.code());
  body["message"] = std::string(error.message());
  body["details"] = std::move(details);
  body["diagnostic"] = nullptr;
  return body;
}

// Recognises a few constraint failures by code and exact text and turns them into kinds the user
// can act on. Whatever does not match falls through to Sql, so no failure is lost.
AppError map_sqlite_error(int extended_code, std::string_view message, bool has_message) {
  // SQLite's extended codes carry the primary code in the low byte: 2067 is 19 + 8 * 256 and 1811
  // is 19 + 7 * 256, where 19 is SQLITE_CONSTRAINT. The caller must pass the extended code; a
  // plain 19 matches neither.
  constexpr int kConstraintUnique = 2067;
  constexpr int kConstraintTrigger = 1811;
  if (has_message) {
    if (extended_code == kConstraintUnique) {
      constexpr std::string_view prefix = "UNIQUE constraint failed: ";
      if (message.starts_with(prefix)) {
        // What follows the prefix is "table.column", so "UNIQUE constraint failed:
        // clients.internal_number" becomes ClientNumberTaken. An index over several columns lists
        // them separated by commas, matches none of the names and ends up as Sql.
        std::string_view column = message.substr(prefix.size());
        if (column == "cases.internal_number") return ErrorKind::CaseNumberTaken;
        if (column == "clients.internal_number") return ErrorKind::ClientNumberTaken;
        if (column == "powers_of_attorney.internal_sequence") return ErrorKind::PowerOfAttorneyNumberTaken;
      }
    } else if (extended_code == kConstraintTrigger) {
      // A trigger's message is the text given to RAISE, so these strings must stay equal to the
      // ones in the schema's triggers.
      if (message == "LINK_CASE_OR_CLIENT") return ErrorKind::LinkCaseOrClient;
      if (message == "CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY") return ErrorKind::ClientHasActivePowerOfAttorney;
    }
  }
  // The code is kept in the text because the kind alone no longer tells it: without a message,
  // code 5 gives "database error (code 5)".
  std::string text = has_message ? std::string(message) : std::string("database error");
  return AppError(ErrorKind::Sql, text + " (code " + std::to_string(extended_code) + ")");
}

// With a `what` of "/a/b" and ENOENT the text is "/a/b: No such file or directory"; without one it
// is the system's text alone. The error number is passed in rather than read from errno here, so
// the caller must have saved it before another call changes it.
AppError io_error_from_errno(int err, std::string_view what) {
  std::string text(std::strerror(err));
  if (!what.empty()) text = std::string(what) + ": " + text;
  return AppError::io(std::move(text));
}

}  // namespace tavrilo
