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
#include "commands/search/search_commands.h"
#include "commands/dashboard/dashboard_commands.h"
#include "commands/hearings/hearing_commands.h"
#include "commands/tasks/task_commands.h"
#include "commands/support_bundle/support_bundle_commands.h"
#include "commands/backup/backup_commands.h"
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
        {"power_of_attorney_create", Sync, nullptr},
        {"power_of_attorney_update", Sync, nullptr},
        {"power_of_attorney_get", Sync, nullptr},
        {"power_of_attorney_list", Sync, nullptr},
        {"power_of_attorney_archive", Sync, nullptr},
        {"power_of_attorney_restore", Sync, nullptr},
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
        {"attachment_add", Sync, nullptr},
        {"attachment_update", Sync, nullptr},
        {"attachment_list", Sync, nullptr},
        {"attachment_open", Sync, nullptr},
        {"attachment_reveal", Sync, nullptr},
        {"attachment_remove", Sync, nullptr},
        {"attachment_select_source", Async, nullptr},
        // Finances
        {"fee_agreement_save", Sync, nullptr},
        {"payment_save", Sync, nullptr},
        {"payment_list", Sync, nullptr},
        {"payment_delete", Sync, nullptr},
        {"expense_save", Sync, nullptr},
        {"expense_list", Sync, nullptr},
        {"expense_delete", Sync, nullptr},
        {"finance_case_summary", Sync, nullptr},
        {"finance_client_summary", Sync, nullptr},
        // Backup and restore
        {"backup_create", Async, backup_create},
        {"backup_latest_successful", Sync, backup_latest_successful},
        {"backup_reveal", Sync, backup_reveal},
        {"backup_save_copy", Async, backup_save_copy},
        {"backup_select_for_restore", Async, nullptr},
        {"backup_prepare_restore", Async, nullptr},
        {"backup_commit_restore", Async, nullptr},
        {"backup_cancel_restore", Sync, nullptr},
        // Export, deletion and support
        {"export_create", Async, nullptr},
        {"export_reveal", Async, nullptr},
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
