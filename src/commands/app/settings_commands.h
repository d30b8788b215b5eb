// The settings and lawyer-profile commands.
#pragma once

#include "commands/args.h"
#include "commands/frame.h"
#include "db/record_fields.h"
#include "repositories/settings_repository.h"

namespace tavrilo::commands {

extern const RecordLayout<LawyerProfileDto> kLawyerProfileLayout;
extern const RecordLayout<SettingsUpdateInput> kSettingsUpdateInputLayout;

// The content checks of the two updates: they follow the gate and come before
// the session, so a bad form is answered as such even while locked.
Status check_profile_update(const LawyerProfileDto& profile);
Status check_settings_update(const SettingsUpdateInput& input);

Result<JsonText> profile_get(Context& ctx);
Result<JsonText> profile_update(Context& ctx, const LawyerProfileDto& profile);
Result<JsonText> settings_get(Context& ctx);
Result<JsonText> settings_update(Context& ctx, const SettingsUpdateInput& input);
Result<JsonText> settings_set_usage_counters(Context& ctx, bool enabled);
Status settings_open_developer_contact(Context& ctx, const std::string& contact);
// The profile and the settings are written by the repository's descriptions
// (repositories/settings_repository.h), read from its rows.

}  // namespace tavrilo::commands
