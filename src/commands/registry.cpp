// The command table: every command the page may call, one row each: its name,
// its route, its frame (gate, session, database, dialog: commands/frame.h), its
// argument and its work. A row whose handler still takes the gate and the
// session by itself is `row_by_hand`. Adding a command is adding its row.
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
#include "commands/export/export_commands.h"
#include "commands/deletion/deletion_commands.h"

namespace tavrilo::commands {

const CommandTable& command_table() {
  using enum Route;
  using namespace frames;
  static const CommandTable kTable = [] {
    CommandTable table = {
        // Vault and access
        row("app_get_status", Sync, kGated, no_args, app_get_status),
        row("app_initialize", Sync, kGated, input_arg(kInitializeInputLayout), app_initialize),
        row("app_unlock", Sync, kGated, secret_arg("password"), app_unlock),
        row("app_lock", Sync, kFree, no_args, app_lock),
        row("app_recover_access", Sync, kGated, decoded_args(decode_recover_access), app_recover_access),
        row("app_change_password", Sync, kGated, decoded_args(decode_change_password), app_change_password),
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
        row("client_archive", Sync, kGated, id_arg, client_archive),
        row("client_restore", Sync, kGated, id_arg, client_restore),
        // Cases
        row("case_create", Sync, kGated, input_arg(kCaseCreateInputLayout), case_create),
        row("case_update", Sync, kGated, input_arg(kCaseUpdateInputLayout), case_update),
        row("case_get", Sync, kGated, id_arg, case_get),
        row("case_list", Sync, kGated, input_arg(kCaseListInputLayout), case_list),
        row("case_archive", Sync, kGated, id_arg, case_archive),
        row("case_restore", Sync, kGated, id_arg, case_restore),
        row("case_set_clients", Sync, kGated, input_arg(kCaseSetClientsInputLayout), case_set_clients),
        row("case_remove_opponent", Sync, kGated, id_arg, case_remove_opponent),
        row("case_add_opponent", Sync, kGated, input_arg(kCaseOpponentInputLayout), case_add_opponent),
        row("case_update_opponent", Sync, kGated, input_arg(kCaseOpponentUpdateInputLayout), case_update_opponent),
        // Powers of attorney
        row("power_of_attorney_create", Sync, kGated, input_arg(kPowerOfAttorneyInputLayout), power_of_attorney_save),
        row("power_of_attorney_update", Sync, kGated, input_arg(kPowerOfAttorneyInputLayout), power_of_attorney_save),
        row("power_of_attorney_get", Sync, kGated, id_arg, power_of_attorney_get),
        row("power_of_attorney_list", Sync, kGated, input_arg(kPowerOfAttorneyListInputLayout), power_of_attorney_list),
        row("power_of_attorney_archive", Sync, kGated, id_arg, power_of_attorney_archive),
        row("power_of_attorney_restore", Sync, kGated, id_arg, power_of_attorney_restore),
        // Search
        row("search_global", Sync, kGated, text_arg("query"), search_global),
        row("search_rebuild_index", Sync, kGated, no_args, search_rebuild_index),
        // Hearings, tasks and dashboard
        row_by_hand("hearing_create", Sync, hearing_save),
        row_by_hand("hearing_update", Sync, hearing_save),
        row_by_hand("hearing_get", Sync, hearing_get),
        row_by_hand("hearing_list", Sync, hearing_list),
        row_by_hand("hearing_record_decision", Sync, hearing_record_decision),
        row_by_hand("hearing_delete", Sync, hearing_delete),
        row_by_hand("task_create", Sync, task_save),
        row_by_hand("task_update", Sync, task_save),
        row_by_hand("task_list", Sync, task_list),
        row_by_hand("task_complete", Sync, task_complete),
        row_by_hand("task_reopen", Sync, task_reopen),
        row_by_hand("task_delete", Sync, task_delete),
        row("dashboard_get_summary", Sync, kDatabase, text_arg("today"), dashboard_get_summary),
        // Documents
        row_by_hand("attachment_add", Sync, attachment_add),
        row_by_hand("attachment_update", Sync, attachment_update),
        row_by_hand("attachment_list", Sync, attachment_list),
        row_by_hand("attachment_open", Sync, attachment_open),
        row_by_hand("attachment_reveal", Sync, attachment_reveal),
        row_by_hand("attachment_remove", Sync, attachment_remove),
        row_by_hand("attachment_select_source", Async, attachment_select_source),
        // Finances
        row_by_hand("fee_agreement_save", Sync, fee_agreement_save),
        row_by_hand("payment_save", Sync, payment_save),
        row_by_hand("payment_list", Sync, payment_list),
        row_by_hand("payment_delete", Sync, payment_delete),
        row_by_hand("expense_save", Sync, expense_save),
        row_by_hand("expense_list", Sync, expense_list),
        row_by_hand("expense_delete", Sync, expense_delete),
        row_by_hand("finance_case_summary", Sync, finance_case_summary),
        row_by_hand("finance_client_summary", Sync, finance_client_summary),
        // Backup and restore
        row("backup_create", Async, kGated, text_arg("stamp", {.before_gate = check_backup_stamp}), backup_create),
        row("backup_latest_successful", Sync, kDatabase, no_args, backup_latest_successful),
        row("backup_reveal", Sync, kSession, no_args, backup_reveal),
        row("backup_save_copy", Async, kSessionDialog, no_args, backup_save_copy),
        row("backup_select_for_restore", Async, kDialog, no_args, backup_select_for_restore),
        row("backup_prepare_restore", Async, kGated, decoded_args(decode_prepare_restore), backup_prepare_restore),
        row("backup_commit_restore", Async, kGated, text_arg("token"), backup_commit_restore),
        row("backup_cancel_restore", Sync, kFree, no_args, backup_cancel_restore),
        // Export, deletion and support
        row_by_hand("export_create", Async, export_create),
        row_by_hand("export_reveal", Async, export_reveal),
        row_by_hand("deletion_preview", Async, deletion_preview),
        row_by_hand("deletion_commit", Async, deletion_commit),
        row_by_hand("deletion_retry_cleanup", Async, deletion_retry_cleanup),
        row("support_bundle_save", Async, kSessionDialog, text_arg("filterLabel"), support_bundle_save),
    };
    require_sound_command_table(table);
    return table;
  }();
  return kTable;
}

}  // namespace tavrilo::commands
