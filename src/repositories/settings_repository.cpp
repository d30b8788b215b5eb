/*
 * Reads and writes two tables that each keep their data in the row with id 1: lawyer_profile and
 * app_settings. insert_initial_profile_and_settings puts those rows in place, and the reads and
 * updates afterwards count on them. A read without its row is a Sql error, whereas an UPDATE that
 * matches no row is no error to SQLite. update_app_settings does not call validate_settings, so
 * checking the input first is up to the caller.
 */
#include "repositories/settings_repository.h"

#include <algorithm>

#include "db/database.h"
#include "db/record_fields.h"

namespace tavrilo {

namespace {

AppError missing_row(std::string_view table) { return AppError(ErrorKind::Sql, std::string(table) + ": no row with id 1"); }

}  // namespace

namespace {

// Each read from the columns of its statement below. The profile comes in the
// order its update's layout reads it; its currency is no column, it is the one
// currency there is.
constexpr RecordField<LawyerProfileDto> kLawyerProfileFields[] = {
    {"fullName", 0, &LawyerProfileDto::full_name},
    {"barNumber", 1, &LawyerProfileDto::bar_number},
    {"phone", 2, &LawyerProfileDto::phone},
    {"officeAddress", 3, &LawyerProfileDto::office_address},
    {"defaultCurrency", -1, &LawyerProfileDto::default_currency, &kCurrencyList},
};

// The day and the minutes are read only within their members' range: a stored
// value outside it (or not an integer) is the conversion failure, never a
// setting cut to fit.
constexpr RecordField<AppSettings> kAppSettingsFields[] = {
    {"language", 0, &AppSettings::language, &kLanguageList},
    {"theme", 1, &AppSettings::theme, &kThemeList},
    {"dateFormat", 2, &AppSettings::date_format, &kDateFormatList},
    {"weekStartsOn", 3, &AppSettings::week_starts_on},
    {"usageCountersEnabled", 4, &AppSettings::usage_counters_enabled},
    {"lockTimeoutMinutes", 5, &AppSettings::lock_timeout_minutes},
    {"keepRunningInTray", 6, &AppSettings::keep_running_in_tray},
};

}  // namespace

RecordFields<LawyerProfileDto> lawyer_profile_fields() { return kLawyerProfileFields; }
RecordFields<AppSettings> app_settings_fields() { return kAppSettingsFields; }

// The column order here is what indexes 0 to 3 of kLawyerProfileFields count, so a column added in
// the middle shifts those after it. The currency, at -1, is not selected.
Result<LawyerProfileDto> read_lawyer_profile(db::Connection& conn) {
  return rows::read_one<LawyerProfileDto>(
      conn, "SELECT full_name, bar_number, phone, office_address FROM lawyer_profile WHERE id = 1",
      kLawyerProfileFields, missing_row("lawyer_profile"));
}

// Columns 0 to 6 match kAppSettingsFields by position; the two lists have to change together.
Result<AppSettings> read_app_settings(db::Connection& conn) {
  return rows::read_one<AppSettings>(conn,
                                     "SELECT language, theme, date_format, week_starts_on, "
                                     "usage_counters_enabled, lock_timeout_minutes, keep_running_in_tray "
                                     "FROM app_settings WHERE id = 1",
                                     kAppSettingsFields, missing_row("app_settings"));
}

// Returns the row as read back, not the argument, so a missing row shows up as the read's error.
// The argument's default_currency is not stored.
Result<LawyerProfileDto> update_lawyer_profile(db::Connection& conn, const LawyerProfileDto& profile) {
  const std::string now = db::format_timestamp_now();
  QX_TRY(conn.execute("UPDATE lawyer_profile SET full_name = ?1, bar_number = ?2, phone = ?3, office_address = ?4, "
                      "updated_at = ?5 WHERE id = 1",
                      profile.full_name, profile.bar_number, profile.phone, profile.office_address, now));
  return read_lawyer_profile(conn);
}

// Leaves usage_counters_enabled as it is; that flag is written by set_usage_counters_enabled, so
// saving the other settings cannot switch it.
Status update_app_settings(db::Connection& conn, const SettingsUpdateInput& input) {
  const std::string now = db::format_timestamp_now();
  return conn.execute("UPDATE app_settings SET language = ?1, theme = ?2, date_format = ?3, week_starts_on = ?4, "
                      "lock_timeout_minutes = ?5, keep_running_in_tray = ?6, updated_at = ?7 WHERE id = 1",
                      input.language, input.theme, input.date_format, input.week_starts_on,
                      input.lock_timeout_minutes, input.keep_running_in_tray ? 1 : 0, now);
}

Status set_usage_counters_enabled(db::Connection& conn, bool enabled) {
  const std::string now = db::format_timestamp_now();
  return conn.execute("UPDATE app_settings SET usage_counters_enabled = ?1, updated_at = ?2 WHERE id = 1",
                      enabled ? 1 : 0, now);
}

// The two inserts treat an existing row differently: the profile's has no conflict clause and
// never overwrites one, while the settings' turns into an update. No transaction is opened here,
// so if the second statement fails, only a rollback by the caller undoes the first.
Status insert_initial_profile_and_settings(db::Connection& conn, std::string_view full_name,
                                           std::string_view language, std::uint32_t lock_timeout_minutes) {
  const std::string now = db::format_timestamp_now();
  QX_TRY(conn.execute("INSERT INTO lawyer_profile (id, full_name, created_at, updated_at) VALUES (1, ?1, ?2, ?2)",
                      full_name, now));
  // On a conflict the language, lock timeout and updated_at are replaced; created_at, the theme
  // and the other columns keep their values. On a fresh insert the columns not named take the
  // table's defaults.
  return conn.execute(
      "INSERT INTO app_settings (id, language, lock_timeout_minutes, created_at, updated_at) VALUES (1, ?1, ?2, ?3, "
      "?3) ON CONFLICT(id) DO UPDATE SET language = excluded.language, lock_timeout_minutes = "
      "excluded.lock_timeout_minutes, updated_at = excluded.updated_at",
      language, lock_timeout_minutes, now);
}

// An exact comparison: a text differing only in letter case or by a space is not found.
bool is_one_of(const ValueList& list, std::string_view text) {
  return std::find(list.values.begin(), list.values.end(), text) != list.values.end();
}

// Both ends of the timeout range are allowed: 1 and 1440 minutes (24 hours) pass, 0 and 1441 fail.
// For week_starts_on 6 passes and 7 fails.
bool validate_settings(const SettingsUpdateInput& input) {
  return is_one_of(kLanguageList, input.language) && is_one_of(kThemeList, input.theme) &&
         is_one_of(kDateFormatList, input.date_format) && input.week_starts_on <= 6 &&
         input.lock_timeout_minutes >= 1 && input.lock_timeout_minutes <= 1440;
}

}  // namespace tavrilo
