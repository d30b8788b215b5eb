// Handlers of the settings and lawyer-profile commands.
#pragma once

#include "dispatch/call.h"

namespace tavrilo::commands {

CommandHandler profile_get, profile_update, settings_get, settings_update, settings_set_usage_counters,
    settings_open_developer_contact;

}  // namespace tavrilo::commands
