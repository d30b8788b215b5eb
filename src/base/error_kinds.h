// The error kinds of the back end, one row each: the kind's name, its stable
// code (a contract with the page, whose list in ui/src/lib/commands/errors.ts
// and both locale tables a test holds against this one), the Arabic message the
// user sees, and the English text for logs (empty for the wrapping kinds, which
// carry their own text). The enum and the table are both made from this list,
// so a row cannot drift from its kind.
#pragma once

// The message of every code that only says the operation failed.
#define QX_ERROR_FAILED_MESSAGE "تعذر إتمام العملية بأمان."

// X is a macro of four arguments that is expanded once per row: error.h passes one that yields the
// enumerators and one that yields +1, whose sum is kErrorKindCount. A row's place is its enum
// value, from 0 for DeletionNotArchived to 44 for Zip, and kTable in error.cpp is indexed by it,
// so a row inserted in the middle must go to the same place there. The code is not a unique key:
// five rows share OPERATION_FAILED. Each row but the last needs its backslash, and nothing, not
// even a blank, may follow it.
#define QX_ERROR_KINDS(X) \
  X(DeletionNotArchived, "DELETION_NOT_ARCHIVED", "أرشف السجل والقضايا والتوكيلات الخاصة به أولًا.", "archive the record and its exclusive dependents first") \
  X(DeletionSharedIntegrity, "DELETION_SHARED_INTEGRITY", "تعذر الحذف لوجود سجلات مشتركة؛ لن تُحذف بيانات موكل آخر.", "deletion would affect shared records") \
  X(DeletionPreviewExpired, "DELETION_PREVIEW_EXPIRED", "تغيرت البيانات؛ راجع معاينة الحذف مرة أخرى.", "deletion preview expired; review again") \
  X(OperationBusy, "OPERATION_BUSY", "توجد عملية قيد التنفيذ؛ حاول مرة أخرى بعد اكتمالها.", "Operation in progress") \
  X(InvalidPassword, "INVALID_PASSWORD", "كلمة المرور غير صحيحة.", "invalid password") \
  X(Locked, "APP_LOCKED", "التطبيق مقفل.", "application is locked") \
  X(Initialized, "ALREADY_INITIALIZED", "تم إعداد التطبيق بالفعل.", "application already initialized") \
  X(InvalidRecovery, "RECOVERY_KEY_INVALID", "مفتاح الاسترداد غير صحيح.", "invalid recovery key") \
  X(BackupInvalid, "BACKUP_CORRUPTED", "ملف النسخة الاحتياطية غير صالح.", "backup is invalid") \
  X(BackupKeyMismatch, "BACKUP_KEY_MISMATCH", "هذه النسخة الاحتياطية أُنشئت في تثبيت آخر ولا يمكن فتحها هنا.", "backup key does not belong to this vault") \
  X(BackupNewerVersion, "BACKUP_NEWER_VERSION", "أُنشئت هذه النسخة الاحتياطية بإصدار أحدث من التطبيق.", "backup was made by a newer version") \
  X(LegacyDataMigrationRequired, "LEGACY_DATA_MIGRATION_REQUIRED", "تحتوي قاعدة البيانات القديمة على سجلات وتحتاج إلى ترحيل مخصص قبل التحديث.", "a populated legacy vault needs an explicit conversion") \
  X(VaultInterrupted, "VAULT_INTERRUPTED", "عملية مساحة العمل غير مكتملة وتحتاج إلى الاسترداد.", "vault operation interrupted; recovery required") \
  X(VaultMissing, "VAULT_MISSING", "قاعدة بيانات مساحة العمل غير موجودة.", "vault database missing") \
  X(VaultIncomplete, "VAULT_INCOMPLETE", "ملفات مساحة العمل غير مكتملة.", "vault artifacts incomplete") \
  X(VaultCorrupt, "VAULT_CORRUPT", "تعذر قراءة قاعدة بيانات مساحة العمل بأمان.", "vault database corrupt") \
  X(VaultNewerSchema, "VAULT_NEWER_SCHEMA", "تحتاج مساحة العمل إلى إصدار أحدث من التطبيق.", "vault requires a newer application") \
  X(Validation, "VALIDATION_FAILED", "تحقق من البيانات المدخلة.", "validation failed") \
  X(ClientNotFound, "CLIENT_NOT_FOUND", "لم يتم العثور على الموكل.", "client not found") \
  X(CaseNotFound, "CASE_NOT_FOUND", "لم يتم العثور على القضية.", "case not found") \
  X(PowerOfAttorneyNotFound, "POWER_OF_ATTORNEY_NOT_FOUND", "لم يتم العثور على التوكيل.", "power of attorney not found") \
  X(ClientHasActivePowerOfAttorney, "CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY", "لهذا الموكل توكيل ساري بالفعل؛ أرشفه أولًا قبل إضافة توكيل آخر.", "client already has an active power of attorney") \
  X(LinkCaseOrClient, "LINK_CASE_OR_CLIENT", "اربط السجل بقضية أو بموكل، وليس بالاثنين معًا.", "a record is linked to a case or to a client, not both") \
  X(HearingNotFound, "HEARING_NOT_FOUND", "لم يتم العثور على الجلسة.", "hearing not found") \
  X(ClientProbableDuplicate, "CLIENT_PROBABLE_DUPLICATE", "يوجد موكل مشابه محتمل بالفعل.", "client is a probable duplicate") \
  X(ClientNumberTaken, "CLIENT_NUMBER_TAKEN", "رقم الموكل مستخدم بالفعل.", "client number is already used") \
  X(CaseNumberTaken, "CASE_NUMBER_TAKEN", "رقم القضية مستخدم بالفعل.", "case number is already used") \
  X(PowerOfAttorneyNumberTaken, "POWER_OF_ATTORNEY_NUMBER_TAKEN", "الرقم الداخلي للتوكيل مستخدم بالفعل.", "power of attorney number is already used") \
  X(CaseMustHaveClient, "CASE_MUST_HAVE_CLIENT", "يجب أن تحتوي القضية على موكل واحد على الأقل.", "case must have at least one client") \
  X(CaseClientHasPayments, "CASE_CLIENT_HAS_PAYMENTS", "لا يمكن إزالة موكل له دفعات مرتبطة بالقضية.", "case client has payments") \
  X(ClientArchived, "CLIENT_ARCHIVED", "لا يمكن إضافة موكل مؤرشف.", "client is archived") \
  X(CaseArchived, "CASE_ARCHIVED", "القضية مؤرشفة؛ استعدها أولًا لتعديلها.", "case is archived") \
  X(BackupMissing, "BACKUP_MISSING", "لا توجد نسخة احتياطية بعد.", "no backup yet") \
  X(TaskNotFound, "TASK_NOT_FOUND", "لم يتم العثور على المهمة.", "task not found") \
  X(AttachmentSourceMissing, "ATTACHMENT_SOURCE_MISSING", "تعذر العثور على الملف المصدر للمرفق.", "attachment source missing") \
  X(AttachmentNotFound, "ATTACHMENT_NOT_FOUND", "لم يتم العثور على المرفق.", "attachment not found") \
  X(PaymentNotFound, "PAYMENT_NOT_FOUND", "لم يتم العثور على الدفعة.", "payment not found") \
  X(ExpenseHasAttachments, "EXPENSE_HAS_ATTACHMENTS", "احذف مرفقات المصروف أولًا قبل حذف المصروف.", "expense has attachments") \
  X(ExpenseNotFound, "EXPENSE_NOT_FOUND", "لم يتم العثور على المصروف.", "expense not found") \
  X(Operation, "OPERATION_FAILED", QX_ERROR_FAILED_MESSAGE, "operation could not be completed") \
  X(Cancelled, "OPERATION_CANCELLED", "تم إلغاء العملية.", "operation cancelled by user") \
  X(Io, "OPERATION_FAILED", QX_ERROR_FAILED_MESSAGE, "") \
  X(Sql, "OPERATION_FAILED", QX_ERROR_FAILED_MESSAGE, "") \
  X(Json, "OPERATION_FAILED", QX_ERROR_FAILED_MESSAGE, "") \
  X(Zip, "OPERATION_FAILED", QX_ERROR_FAILED_MESSAGE, "")
