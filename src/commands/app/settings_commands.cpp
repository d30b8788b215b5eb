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

const RecordSpec<SettingsUpdateInput> kSettingsUpdateInputSpec{
    "SettingsUpdateInput",
    {
        field::text("language", &SettingsUpdateInput::language),
        field::text("theme", &SettingsUpdateInput::theme),
        field::text("dateFormat", &SettingsUpdateInput::date_format),
        field::u8("weekStartsOn", &SettingsUpdateInput::week_starts_on),
        field::u32("lockTimeoutMinutes", &SettingsUpdateInput::lock_timeout_minutes),
        field::boolean("keepRunningInTray", &SettingsUpdateInput::keep_running_in_tray),
    }};

const RecordSpec<LawyerProfileDto> kLawyerProfileSpec{
    "LawyerProfileDto",
    {
        field::text("fullName", &LawyerProfileDto::full_name),
        field::optional_text("barNumber", &LawyerProfileDto::bar_number),
        field::optional_text("phone", &LawyerProfileDto::phone),
        field::optional_text("officeAddress", &LawyerProfileDto::office_address),
        field::text("defaultCurrency", &LawyerProfileDto::default_currency),
    }};

ojson optional_json(const std::optional<std::string>& v) { return v ? ojson(*v) : ojson(nullptr); }

ojson to_json(const AppSettings& s) {
  ojson o = ojson::object();
  o["language"] = s.language;
  o["theme"] = s.theme;
  o["dateFormat"] = s.date_format;
  o["weekStartsOn"] = s.week_starts_on;
  o["usageCountersEnabled"] = s.usage_counters_enabled;
  o["lockTimeoutMinutes"] = s.lock_timeout_minutes;
  o["keepRunningInTray"] = s.keep_running_in_tray;
  return o;
}

ojson to_json(const LawyerProfileDto& p) {
  ojson o = ojson::object();
  o["fullName"] = p.full_name;
  o["barNumber"] = optional_json(p.bar_number);
  o["phone"] = optional_json(p.phone);
  o["officeAddress"] = optional_json(p.office_address);
  o["defaultCurrency"] = kDefaultCurrency;
  return o;
}

// The frame every settings and profile body shares: the key of the open session,
// the vault's database opened with it for this command only.
template <class F>
Result<ojson> with_vault_database(const App& app, F&& work) {
  QX_ASSIGN(DataKey key, app.state->require_unlocked());
  QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
  QX_ASSIGN(db::Connection conn, db::open_vault_database(paths.database, key));
  return std::forward<F>(work)(conn);
}

Result<ojson> read_settings_json(const App& app, db::Connection& conn, bool apply_to_tray) {
  QX_ASSIGN(AppSettings settings, read_app_settings(conn));
  if (apply_to_tray) apply_tray_settings(app, settings);
  return to_json(settings);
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
  return gated(app, [&] {
    return to_reply(with_vault_database(app, [](db::Connection& conn) -> Result<ojson> {
      QX_ASSIGN(LawyerProfileDto p, read_lawyer_profile(conn));
      return to_json(p);
    }));
  });
}

Reply profile_update(const App& app, Call& call) {
  Args a(call);
  auto profile = a.record("profile", kLawyerProfileSpec);
  QX_ARGS_OK(a);
  return gated(app, [&] {
    if (db::is_blank_text(profile->full_name) || profile->default_currency != kDefaultCurrency)
      return error_reply(ErrorKind::Validation);
    return to_reply(with_vault_database(app, [&](db::Connection& conn) -> Result<ojson> {
      QX_ASSIGN(LawyerProfileDto stored, update_lawyer_profile(conn, *profile));
      return to_json(stored);
    }));
  });
}

Reply settings_get(const App& app, Call&) {
  return gated(app, [&] {
    return to_reply(
        with_vault_database(app, [&](db::Connection& conn) { return read_settings_json(app, conn, true); }));
  });
}

Reply settings_update(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", kSettingsUpdateInputSpec);
  QX_ARGS_OK(a);
  return gated(app, [&] {
    if (!validate_settings(*input)) return error_reply(ErrorKind::Validation);
    return to_reply(with_vault_database(app, [&](db::Connection& conn) -> Result<ojson> {
      QX_TRY(update_app_settings(conn, *input));
      return read_settings_json(app, conn, true);
    }));
  });
}

Reply settings_set_usage_counters(const App& app, Call& call) {
  Args a(call);
  auto enabled = a.boolean("enabled");
  QX_ARGS_OK(a);
  return gated(app, [&] {
    return to_reply(with_vault_database(app, [&](db::Connection& conn) -> Result<ojson> {
      QX_TRY(set_usage_counters_enabled(conn, *enabled));
      return read_settings_json(app, conn, false);
    }));
  });
}

Reply settings_open_developer_contact(const App& app, Call& call) {
  Args a(call);
  auto contact = a.text("contact");
  QX_ARGS_OK(a);
  return gated(app, [&] {
    if (auto key = app.state->require_unlocked(); !key.ok()) return error_reply(key.error());
    const char* target = contact_target(*contact);
    if (target == nullptr) return error_reply(ErrorKind::Validation);
    // The opener's own error text is dropped: the page shows the generic failure.
    if (!app.shell->open_uri(target).ok()) return error_reply(ErrorKind::Operation);
    return Reply::success();
  });
}

}  // namespace tavrilo::commands
