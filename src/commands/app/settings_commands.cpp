/*
 * Reads and stores the application settings and the lawyer's profile through the repository, and
 * answers with the resulting record as JSON text. The three settings commands share
 * read_settings_json(), which reads the record anew after a write and, when asked, passes it to
 * the tray as well. The two content checks need neither context nor database. Opening a contact
 * touches no stored data: it turns a short name into a configured target for the shell.
 */
#include "commands/app/settings_commands.h"

#include "config/build_settings.h"
#include "db/database.h"
#include "db/record_fields.h"
#include "db/text_fold.h"
#include "repositories/settings_repository.h"
#include "services/vault/vault_service.h"
#include "shell/shell.h"
#include "tray/tray_settings.h"

namespace tavrilo::commands {

// Language, theme and date format are tied to fixed lists here, while the two numbers carry only
// an integer width; check_settings_update() later hands the whole record to validate_settings().
const RecordLayout<SettingsUpdateInput> kSettingsUpdateInputLayout{
    "SettingsUpdateInput",
    {
        field::one_of(field::text("language", &SettingsUpdateInput::language), kLanguageList),
        field::one_of(field::text("theme", &SettingsUpdateInput::theme), kThemeList),
        field::one_of(field::text("dateFormat", &SettingsUpdateInput::date_format), kDateFormatList),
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
        field::one_of(field::text("defaultCurrency", &LawyerProfileDto::default_currency), kCurrencyList),
    },
    "LawyerProfileInput"};

namespace {

JsonText settings_json(const AppSettings& s) {
  return record_text(app_settings_fields(), s);
}

JsonText profile_json(const LawyerProfileDto& p) {
  return record_text(lawyer_profile_fields(), p);
}

Result<JsonText> read_settings_json(const App& app, db::Connection& conn, bool apply_to_tray) {
  // A failed read returns here, before the tray is touched, so the tray is given only settings
  // that came from the database.
  QX_ASSIGN(AppSettings settings, read_app_settings(conn));
  if (apply_to_tray) apply_tray_settings(app, settings);
  return settings_json(settings);
}

// The caller names a kind and never supplies the address, so only configured targets reach the
// shell. The match is exact: "email" finds its target, "Email" gives nullptr like any unknown
// kind.
const char* contact_target(std::string_view kind) {
  if (kind == "email") return config::kContactEmail;
  if (kind == "phone") return config::kContactPhone;
  if (kind == "whatsapp") return config::kContactWhatsapp;
  if (kind == "telegram") return config::kContactTelegram;
  if (kind == "linkedin") return config::kContactLinkedin;
  return nullptr;
}

}  // namespace

Status check_profile_update(const LawyerProfileDto& profile) {
  // The currency is held to the same list as in the layout; either condition alone is enough to
  // refuse the form.
  if (db::is_blank_text(profile.full_name) || !is_one_of(kCurrencyList, profile.default_currency))
    return ErrorKind::Validation;
  return {};
}

Status check_settings_update(const SettingsUpdateInput& input) {
  return validate_settings(input) ? Status{} : ErrorKind::Validation;
}

Result<JsonText> profile_get(Context& ctx) {
  QX_ASSIGN(LawyerProfileDto p, read_lawyer_profile(ctx.db()));
  return profile_json(p);
}

Result<JsonText> profile_update(Context& ctx, const LawyerProfileDto& profile) {
  // The answer is written from the record the repository returns, not from the submitted form.
  QX_ASSIGN(LawyerProfileDto stored, update_lawyer_profile(ctx.db(), profile));
  return profile_json(stored);
}

// Reading has a side effect here: the settings just read are also applied to the tray.
Result<JsonText> settings_get(Context& ctx) { return read_settings_json(ctx.app, ctx.db(), true); }

Result<JsonText> settings_update(Context& ctx, const SettingsUpdateInput& input) {
  // The write has to come first: if it fails, its error returns with no read and no tray change;
  // if it succeeds, the read below picks up the stored values for both the tray and the answer.
  QX_TRY(update_app_settings(ctx.db(), input));
  return read_settings_json(ctx.app, ctx.db(), true);
}

Result<JsonText> settings_set_usage_counters(Context& ctx, bool enabled) {
  QX_TRY(set_usage_counters_enabled(ctx.db(), enabled));
  // The answer is the whole settings record, but the tray settings are not applied again after
  // this write.
  return read_settings_json(ctx.app, ctx.db(), false);
}

Status settings_open_developer_contact(Context& ctx, const std::string& contact) {
  const char* target = contact_target(contact);
  // An unknown kind ends here, before the null pointer could reach open_uri().
  if (target == nullptr) return ErrorKind::Validation;
  // The opener's own error text is dropped: the page shows the generic failure.
  if (!ctx.app.shell->open_uri(target).ok()) return ErrorKind::Operation;
  return {};
}

}  // namespace tavrilo::commands
