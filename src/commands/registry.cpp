// Binds the handlers of every command built so far to their names.
#include "app/dispatcher.h"
#include "commands/app/app_commands.h"
#include "commands/app/settings_commands.h"
#include "commands/app/vault_commands.h"
#include "commands/backup/backup_commands.h"

namespace tavrilo {

void register_all_commands(std::unordered_map<std::string_view, Handler>& table) {
  auto bind = [&table](std::string_view name, Handler h) {
    const CommandInfo* info = find_command(name);
    if (info != nullptr) table[info->name] = std::move(h);
  };
  bind("app_lock", commands::app_lock);
  bind("settings_tray_available", commands::settings_tray_available);
  bind("app_print", commands::app_print);

  // Vault, access and settings.
  bind("app_get_status", commands::app_get_status);
  bind("app_initialize", commands::app_initialize);
  bind("app_unlock", commands::app_unlock);
  bind("app_recover_access", commands::app_recover_access);
  bind("app_change_password", commands::app_change_password);
  bind("app_replace_recovery_key", commands::app_replace_recovery_key);
  bind("app_save_recovery_key", commands::app_save_recovery_key);
  bind("profile_get", commands::profile_get);
  bind("profile_update", commands::profile_update);
  bind("settings_get", commands::settings_get);
  bind("settings_update", commands::settings_update);
  bind("settings_set_usage_counters", commands::settings_set_usage_counters);
  bind("settings_open_developer_contact", commands::settings_open_developer_contact);

  // Backups.
  bind("backup_create", commands::backup_create);
  bind("backup_latest_successful", commands::backup_latest_successful);
  bind("backup_reveal", commands::backup_reveal);
  bind("backup_save_copy", commands::backup_save_copy);
}

}  // namespace tavrilo
