#include "commands/app/settings_commands.h"

#include "commands/support.h"
#include "config/build_settings.h"
#include "db/database.h"
#include "db/text_fold.h"
#include "repositories/settings_repository.h"
#include "services/vault/vault_service.h"
#include "shell/shell.h"
#include "tray/tray_settings.h"

namespace tavrilo::commands {

namespace {

const RecordLayout<SettingsUpdateInput> kSettingsUpdateInputLayout{
    "SettingsUpdateInput",
    {
        field::text("language", &SettingsUpdateInput::language),
        field::text("theme", &SettingsUpdateInput::theme),
        field::text("dateFormat", &SettingsUpdateInput::date_format),
        field::u8("weekStartsOn", &SettingsUpdateInput::week_starts_on),
        field::u32("lockTimeoutMinutes", &SettingsUpdateInput::lock_timeout_minutes),
        field::boolean("keepRunningInTray", &SettingsUpdateInput::keep_running_in_tray),
    }};

const RecordLayout<LawyerProfileDto> kLawyerProfileLayout{
    "LawyerProfileDto",
    {
        field::text("fullName", &LawyerProfileDto::full_name),
        field::optional_text("barNumber", &LawyerProfileDto::bar_number),
        field::optional_text("phone", &LawyerProfileDto::phone),
        field::optional_text("officeAddress", &LawyerProfileDto::office_address),
        field::text("defaultCurrency", &LawyerProfileDto::default_currency),
    }};

// The settings as the page receives them.
const RecordLayout<AppSettings> kAppSettingsLayout{
    "AppSettings",
    {
        field::text("language", &AppSettings::language),
        field::text("theme", &AppSettings::theme),
        field::text("dateFormat", &AppSettings::date_format),
        field::u8("weekStartsOn", &AppSettings::week_starts_on),
        field::boolean("usageCountersEnabled", &AppSettings::usage_counters_enabled),
        field::u32("lockTimeoutMinutes", &AppSettings::lock_timeout_minutes),
        field::boolean("keepRunningInTray", &AppSettings::keep_running_in_tray),
    }};

Result<ojson> read_settings_json(const App& app, db::Connection& conn, bool apply_to_tray) {
  QX_ASSIGN(AppSettings settings, read_app_settings(conn));
  if (apply_to_tray) apply_tray_settings(app, settings);
  return encode_record(kAppSettingsLayout, settings);
}

const char* contact_target(std::string_view kind) {
  if (kind == "email") return config::kContactEmail;
  if (kind == "phone") return config::kContactPhone;
  if (kind == "whatsapp") return config::kContactWhatsapp;
  if (kind == "telegram") return config::kContactTelegram;
  if (kind == "linkedin") return config::kContactLinkedin;
  return nullptr;
}

}  // namespace

Reply profile_get(const App& app, Call&) {
  return vault_command(app, [](db::Connection& conn) -> Result<ojson> {
    QX_ASSIGN(LawyerProfileDto p, read_lawyer_profile(conn));
    return encode_record(kLawyerProfileLayout, p);
  });
}

Reply profile_update(const App& app, Call& call) {
  Args a(call);
  auto profile = a.record("profile", kLawyerProfileLayout);
  QX_ARGS_OK(a);
  auto check = [&]() -> Status {
    if (db::is_blank_text(profile->full_name) || profile->default_currency != kDefaultCurrency)
      return ErrorKind::Validation;
    return {};
  };
  return vault_command(app, check, [&](db::Connection& conn) -> Result<ojson> {
    QX_ASSIGN(LawyerProfileDto stored, update_lawyer_profile(conn, *profile));
    return encode_record(kLawyerProfileLayout, stored);
  });
}

Reply settings_get(const App& app, Call&) {
  return vault_command(app, [&](db::Connection& conn) { return read_settings_json(app, conn, true); });
}

Reply settings_update(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", kSettingsUpdateInputLayout);
  QX_ARGS_OK(a);
  auto check = [&]() -> Status { return validate_settings(*input) ? Status{} : ErrorKind::Validation; };
  return vault_command(app, check, [&](db::Connection& conn) -> Result<ojson> {
    QX_TRY(update_app_settings(conn, *input));
    return read_settings_json(app, conn, true);
  });
}

Reply settings_set_usage_counters(const App& app, Call& call) {
  Args a(call);
  auto enabled = a.boolean("enabled");
  QX_ARGS_OK(a);
  return vault_command(app, [&](db::Connection& conn) -> Result<ojson> {
    QX_TRY(set_usage_counters_enabled(conn, *enabled));
    return read_settings_json(app, conn, false);
  });
}

Reply settings_open_developer_contact(const App& app, Call& call) {
  Args a(call);
  auto contact = a.text("contact");
  QX_ARGS_OK(a);
  return gated(app, [&]() -> Status {
    QX_TRY(app.state->require_unlocked());
    const char* target = contact_target(*contact);
    if (target == nullptr) return ErrorKind::Validation;
    // The opener's own error text is dropped: the page shows the generic failure.
    if (!app.shell->open_uri(target).ok()) return ErrorKind::Operation;
    return {};
  });
}

}  // namespace tavrilo::commands
