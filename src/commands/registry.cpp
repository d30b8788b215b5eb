// The command table: every command the page may call, one row each: its name,
// its route, its frame (gate, session, database, dialog: commands/frame.h), its
// argument and its work. Adding a command is adding its row.
#include "commands/registry.h"

#include "commands/app/app_commands.h"
#include "commands/app/settings_commands.h"
#include "commands/app/vault_commands.h"
#include "commands/cases/case_commands.h"
#include "commands/clients/client_commands.h"
#include "commands/powers_of_attorney/power_of_attorney_commands.h"
#include "commands/search/search_commands.h"
#include "commands/dashboard/dashboard_commands.h"
#include "commands/hearings/hearing_commands.h"
#include "commands/tasks/task_commands.h"
#include "commands/support_bundle/support_bundle_commands.h"
#include "commands/backup/backup_commands.h"
#include "commands/documents/attachment_commands.h"
#include "commands/finances/finance_commands.h"
#include "commands/record_support.h"
#include "commands/service_work.h"
#include "commands/export/export_commands.h"
#include "commands/deletion/deletion_commands.h"
#include "services/finance_service.h"
#include "services/hearing_service.h"
#include "services/task_service.h"

namespace tavrilo::commands {

// Gives the same table on each call. The first call builds and checks it; later calls return a
// reference to the finished object, so a caller may keep that reference instead of copying the
// rows. The two using lines let the rows write routes and frames as bare words. A row's pieces
// must fit together: the decoded argument has to be what the work accepts, and the frame has to
// provide what the work takes from the Context. For instance, task_complete reads ctx.db(), so its
// row has kDatabase, while task_create and task_update share a layout, a check and a service and
// differ only in name.
const CommandTable& command_table() {
  using enum Route;
  using namespace frames;
  // The lambda runs at once and its result initializes the static, so the table can be filled and
  // checked as an ordinary local and still end up const. Being local to the function also delays
  // the work until the first call. That matters because some rows use layouts that are
  // namespace-scope objects of other source files, such as kPowerOfAttorneyInputLayout, and C++
  // fixes no order between the dynamic initialization of different files. A first call made after
  // main has started finds them built; a call from another global's initializer might not.
  static const CommandTable kTable = [] {
    // The text in each row is the name the page calls, so changing it breaks that call even though
    // everything still compiles. Work written as answer_of, written_by or done_by uses ctx.db()
    // and belongs on kDatabase rows; archived_by passes ctx.app and stands on kGated rows here.
    // Its flag is the only difference within a pair: client_archive calls
    // set_client_archived(ctx.app, id, true), client_restore the same service with false. As a
    // full example, task_list decodes with task_list_input_layout(), names
    // validate_task_list_input as its after_gate check, and ends in write_tasks(ctx.db(), input,
    // out).
    CommandTable table = {
        // Vault and access
        row("app_get_status", Sync, kGated, no_args, app_get_status),
        row("app_initialize", Sync, kGated, input_arg(kInitializeInputLayout), app_initialize),
        row("app_unlock", Sync, kGated, secret_arg("password"), app_unlock),
        row("app_lock", Sync, kFree, no_args, app_lock),
        row("app_recover_access", Sync, kGated, decoded_args(kRecoverAccessArgsLayout), app_recover_access),
        row("app_change_password", Sync, kGated, decoded_args(kChangePasswordArgsLayout), app_change_password),
        row("app_replace_recovery_key", Sync, kGated, secret_arg("currentPassword"), app_replace_recovery_key),
        row("app_save_recovery_key", Async, kDialogThenGate, secret_arg("recoveryKey"), app_save_recovery_key),
        row("app_print", Async, kFree, no_args, app_print),
        // Settings and profile
        row("profile_get", Sync, kDatabase, no_args, profile_get),
        row("profile_update", Sync, kDatabase,
            record_arg("profile", kLawyerProfileLayout, {.after_gate = check_profile_update}), profile_update),
        row("settings_get", Sync, kDatabase, no_args, settings_get),
        row("settings_update", Sync, kDatabase,
            input_arg(kSettingsUpdateInputLayout, {.after_gate = check_settings_update}), settings_update),
        row("settings_set_usage_counters", Sync, kDatabase, flag_arg("enabled"), settings_set_usage_counters),
        row("settings_tray_available", Sync, kFree, no_args, settings_tray_available),
        row("settings_open_developer_contact", Sync, kSession, text_arg("contact"), settings_open_developer_contact),
        // Clients
        row("client_create", Sync, kGated, input_arg(kClientCreateInputLayout), client_create),
        row("client_update", Sync, kGated, input_arg(kClientUpdateInputLayout), client_update),
        row("client_get", Sync, kGated, id_arg, client_get),
        row("client_list", Sync, kGated, input_arg(kClientListInputLayout), client_list),
        row("client_archive", Sync, kGated, id_arg, archived_by<set_client_archived, true>),
        row("client_restore", Sync, kGated, id_arg, archived_by<set_client_archived, false>),
        // Cases
        row("case_create", Sync, kGated, input_arg(kCaseCreateInputLayout), case_create),
        row("case_update", Sync, kGated, input_arg(kCaseUpdateInputLayout), case_update),
        row("case_get", Sync, kGated, id_arg, case_get),
        row("case_list", Sync, kGated, input_arg(kCaseListInputLayout), case_list),
        row("case_archive", Sync, kGated, id_arg, archived_by<set_case_archived, true>),
        row("case_restore", Sync, kGated, id_arg, archived_by<set_case_archived, false>),
        row("case_set_clients", Sync, kGated, input_arg(kCaseSetClientsInputLayout), case_set_clients),
        row("case_remove_opponent", Sync, kGated, id_arg, case_remove_opponent),
        row("case_add_opponent", Sync, kGated, input_arg(kCaseOpponentInputLayout), case_add_opponent),
        row("case_update_opponent", Sync, kGated, input_arg(kCaseOpponentUpdateInputLayout), case_update_opponent),
        // Powers of attorney
        row("power_of_attorney_create", Sync, kGated, input_arg(kPowerOfAttorneyInputLayout), power_of_attorney_save),
        row("power_of_attorney_update", Sync, kGated, input_arg(kPowerOfAttorneyInputLayout), power_of_attorney_save),
        row("power_of_attorney_get", Sync, kGated, id_arg, power_of_attorney_get),
        row("power_of_attorney_list", Sync, kGated, input_arg(kPowerOfAttorneyListInputLayout), power_of_attorney_list),
        row("power_of_attorney_archive", Sync, kGated, id_arg, archived_by<set_power_of_attorney_archived, true>),
        row("power_of_attorney_restore", Sync, kGated, id_arg, archived_by<set_power_of_attorney_archived, false>),
        // Search
        row("search_global", Sync, kGated, text_arg("query"), search_global),
        row("search_rebuild_index", Sync, kGated, no_args, search_rebuild_index),
        // Hearings, tasks and dashboard
        row("hearing_create", Sync, kDatabase, input_arg(hearing_input_layout(), {.after_gate = validate_hearing_input}),
            answer_of<save_hearing>),
        row("hearing_update", Sync, kDatabase, input_arg(hearing_input_layout(), {.after_gate = validate_hearing_input}),
            answer_of<save_hearing>),
        row("hearing_get", Sync, kDatabase, id_arg, answer_of<find_hearing>),
        row("hearing_list", Sync, kDatabase, input_arg(hearing_list_input_layout()), hearing_list),
        row("hearing_dates", Sync, kDatabase, input_arg(hearing_list_input_layout()), written_by<write_hearing_dates>),
        row("hearing_record_decision", Sync, kDatabase,
            input_arg(hearing_decision_input_layout(), {.after_gate = validate_hearing_decision_input}),
            answer_of<record_hearing_decision>),
        row("hearing_delete", Sync, kDatabase, id_arg, done_by<delete_hearing>),
        row("task_create", Sync, kDatabase, input_arg(task_input_layout(), {.after_gate = validate_task_input}),
            answer_of<save_task>),
        row("task_update", Sync, kDatabase, input_arg(task_input_layout(), {.after_gate = validate_task_input}),
            answer_of<save_task>),
        row("task_list", Sync, kDatabase, input_arg(task_list_input_layout(), {.after_gate = validate_task_list_input}),
            written_by<write_tasks>),
        row("task_complete", Sync, kDatabase, id_arg, task_complete),
        row("task_reopen", Sync, kDatabase, id_arg, task_reopen),
        row("task_delete", Sync, kDatabase, id_arg, done_by<delete_task>),
        row("dashboard_get_summary", Sync, kDatabase, text_arg("today"), dashboard_get_summary),
        // Documents
        row("attachment_add", Sync, kGated, input_arg(kAttachmentInputLayout), attachment_add),
        row("attachment_update", Sync, kDatabase,
            input_arg(kAttachmentUpdateInputLayout, {.after_gate = validate_attachment_update_input}),
            attachment_update),
        row("attachment_list", Sync, kDatabase, input_arg(kAttachmentListInputLayout), written_by<write_attachments>),
        row("attachment_open", Sync, kDatabase, id_arg, attachment_open),
        row("attachment_reveal", Sync, kDatabase, id_arg, attachment_reveal),
        row("attachment_remove", Sync, kGated, id_arg, attachment_remove),
        row("attachment_select_source", Async, kDialogThenGate, no_args, attachment_select_source),
        // Finances
        row("fee_agreement_save", Sync, kDatabase,
            input_arg(fee_agreement_input_layout(), {.after_gate = validate_fee_agreement_input}), answer_of<save_fee_agreement>),
        row("payment_save", Sync, kDatabase, input_arg(payment_input_layout(), {.after_gate = validate_payment_input}),
            answer_of<save_payment>),
        row("payment_list", Sync, kDatabase, input_arg(payment_list_input_layout(), {.after_gate = check_payment_list}),
            written_by<write_payments>),
        row("payment_delete", Sync, kDatabase, id_arg, done_by<remove_payment>),
        row("expense_save", Sync, kDatabase, input_arg(expense_input_layout(), {.after_gate = validate_expense_input}),
            answer_of<save_expense>),
        row("expense_list", Sync, kDatabase, input_arg(expense_list_input_layout(), {.after_gate = check_expense_list}),
            written_by<write_expenses>),
        row("expense_delete", Sync, kDatabase, id_arg, done_by<remove_expense>),
        row("finance_case_summary", Sync, kDatabase, id_arg, answer_of<case_finance_summary>),
        row("finance_client_summary", Sync, kDatabase, id_arg, answer_of<client_finance_summary>),
        // Backup and restore
        row("backup_create", Async, kGated, text_arg("stamp", {.before_gate = check_backup_stamp}), backup_create),
        row("backup_latest_successful", Sync, kDatabase, no_args, backup_latest_successful),
        row("backup_reveal", Sync, kSession, no_args, backup_reveal),
        row("backup_save_copy", Async, kSessionDialog, no_args, backup_save_copy),
        row("backup_select_for_restore", Async, kDialog, no_args, backup_select_for_restore),
        row("backup_prepare_restore", Async, kGated, decoded_args(kPrepareRestoreArgsLayout), backup_prepare_restore),
        row("backup_commit_restore", Async, kGated, text_arg("token"), backup_commit_restore),
        row("backup_cancel_restore", Sync, kFree, no_args, backup_cancel_restore),
        // Export, deletion and support
        row("export_create", Async, kSessionDialog, decoded_args(kExportArgsLayout), export_create),
        row("export_reveal", Async, kGated, text_arg("token"), export_reveal),
        row("deletion_preview", Async, kGated, custom_arg("target", decode_deletion_target, kDeletionTargetRecord), deletion_preview),
        row("deletion_commit", Async, kDialog, input_arg(kDeletionInputLayout), deletion_commit),
        row("deletion_retry_cleanup", Async, kGatedAnySession, no_args, deletion_retry_cleanup),
        row("support_bundle_save", Async, kSessionDialog, text_arg("filterLabel"), support_bundle_save),
    };
    // This has to come after the last row is in place and before the table leaves the lambda, so
    // that no caller is handed rows that were not checked. The compiler can't do this job: a row
    // copied from task_complete to start a new command, with its name left unchanged, is valid C++
    // and would give two rows for one name. Here such a pair is found on the first request for the
    // table, before a command is looked up in it. A row added later by other means would miss the
    // check, which is one reason the result is const.
    require_sound_command_table(table);
    // Returning the local by name lets it be built in place or moved into the static, so the rows
    // need not be copied. Nothing may hold a pointer or reference to the local itself beyond this
    // point.
    return table;
  }();
  // The static lives until the program's own shutdown destroys it, so the reference outlasts
  // ordinary callers, but destructors of other globals should not rely on it. If two threads make
  // the first call together, the language lets one build the table while the other waits here for
  // the finished one.
  return kTable;
}

}  // namespace tavrilo::commands
