// Binds the handlers of every command built so far to their names.
#include "app/dispatcher.h"
#include "commands/app/app_commands.h"

namespace tavrilo {

void register_all_commands(std::unordered_map<std::string_view, Handler>& table) {
  auto bind = [&table](std::string_view name, Handler h) {
    const CommandInfo* info = find_command(name);
    if (info != nullptr) table[info->name] = std::move(h);
  };
  bind("app_lock", commands::app_lock);
  bind("settings_tray_available", commands::settings_tray_available);
  bind("app_print", commands::app_print);
}

}  // namespace tavrilo
