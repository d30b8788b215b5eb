// The command table: every command the page may call, its route and its handler,
// one row each. A command not built yet has no handler, and the page's call of
// it is answered as an unknown command. Adding a command is adding its handler
// to its row.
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
  static const CommandTable kTable = [] {
    CommandTable table = {
        // Vault and access
        {"app_get_status", Sync, app_get_status},
        {"app_initialize", Sync, app_initialize},
        {"app_unlock", Sync, app_unlock},
        {"app_lock", Sync, app_lock},
        {"app_recover_access", Sync, app_recover_access},
        {"app_change_password", Sync, app_change_password},
        {"app_replace_recovery_key", Sync, app_replace_recovery_key},
        {"app_save_recovery_key", Async, app_save_recovery_key},
        {"app_print", Async, app_print},
        // Settings and profile
        {"profile_get", Sync, profile_get},
        {"profile_update", Sync, profile_update},
        {"settings_get", Sync, settings_get},
        {"settings_update", Sync, settings_update},
        {"settings_set_usage_counters", Sync, settings_set_usage_counters},
        {"settings_tray_available", Sync, settings_tray_available},
        {"settings_open_developer_contact", Sync, settings_open_developer_contact},
        // Clients
        {"client_create", Sync, client_create},
        {"client_update", Sync, client_update},
        {"client_get", Sync, client_get},
        {"client_list", Sync, client_list},
        {"client_archive", Sync, client_archive},
        {"client_restore", Sync, client_restore},
        // Cases
        {"case_create", Sync, case_create},
        {"case_update", Sync, case_update},
        {"case_get", Sync, case_get},
        {"case_list", Sync, case_list},
        {"case_archive", Sync, case_archive},
        {"case_restore", Sync, case_restore},
        {"case_set_clients", Sync, case_set_clients},
        {"case_remove_opponent", Sync, case_remove_opponent},
        {"case_add_opponent", Sync, case_add_opponent},
        {"case_update_opponent", Sync, case_update_opponent},
        // Powers of attorney
        {"power_of_attorney_create", Sync, power_of_attorney_create},
        {"power_of_attorney_update", Sync, power_of_attorney_update},
        {"power_of_attorney_get", Sync, power_of_attorney_get},
        {"power_of_attorney_list", Sync, power_of_attorney_list},
        {"power_of_attorney_archive", Sync, power_of_attorney_archive},
        {"power_of_attorney_restore", Sync, power_of_attorney_restore},
        // Search
        {"search_global", Sync, search_global},
        {"search_rebuild_index", Sync, search_rebuild_index},
        // Hearings, tasks and dashboard
        {"hearing_create", Sync, hearing_save},
        {"hearing_update", Sync, hearing_save},
        {"hearing_get", Sync, hearing_get},
        {"hearing_list", Sync, hearing_list},
        {"hearing_record_decision", Sync, hearing_record_decision},
        {"hearing_delete", Sync, hearing_delete},
        {"task_create", Sync, task_save},
        {"task_update", Sync, task_save},
        {"task_list", Sync, task_list},
        {"task_complete", Sync, task_complete},
        {"task_reopen", Sync, task_reopen},
        {"task_delete", Sync, task_delete},
        {"dashboard_get_summary", Sync, dashboard_get_summary},
        // Documents
        {"attachment_add", Sync, attachment_add},
        {"attachment_update", Sync, attachment_update},
        {"attachment_list", Sync, attachment_list},
        {"attachment_open", Sync, attachment_open},
        {"attachment_reveal", Sync, attachment_reveal},
        {"attachment_remove", Sync, attachment_remove},
        {"attachment_select_source", Async, attachment_select_source},
        // Finances
        {"fee_agreement_save", Sync, fee_agreement_save},
        {"payment_save", Sync, payment_save},
        {"payment_list", Sync, payment_list},
        {"payment_delete", Sync, payment_delete},
        {"expense_save", Sync, expense_save},
        {"expense_list", Sync, expense_list},
        {"expense_delete", Sync, expense_delete},
        {"finance_case_summary", Sync, finance_case_summary},
        {"finance_client_summary", Sync, finance_client_summary},
        // Backup and restore
        {"backup_create", Async, backup_create},
        {"backup_latest_successful", Sync, backup_latest_successful},
        {"backup_reveal", Sync, backup_reveal},
        {"backup_save_copy", Async, backup_save_copy},
        {"backup_select_for_restore", Async, backup_select_for_restore},
        {"backup_prepare_restore", Async, backup_prepare_restore},
        {"backup_commit_restore", Async, backup_commit_restore},
        {"backup_cancel_restore", Sync, backup_cancel_restore},
        // Export, deletion and support
        {"export_create", Async, export_create},
        {"export_reveal", Async, export_reveal},
        {"deletion_preview", Async, deletion_preview},
        {"deletion_commit", Async, deletion_commit},
        {"deletion_retry_cleanup", Async, deletion_retry_cleanup},
        {"support_bundle_save", Async, support_bundle_save},
    };
    require_sound_command_table(table, kCommandCount);
    return table;
  }();
  return kTable;
}

}  // namespace tavrilo::commands
