#include "repositories/settings_repository.h"

#include <algorithm>

#include "db/database.h"

namespace tavrilo {

namespace {

AppError missing_row(std::string_view table) { return AppError(ErrorKind::Sql, std::string(table) + ": no row with id 1"); }

}  // namespace

Result<LawyerProfileDto> read_lawyer_profile(db::Connection& conn) {
  QX_ASSIGN(db::Statement st,
            conn.query_row("SELECT full_name, bar_number, phone, office_address FROM lawyer_profile WHERE id = 1",
                           missing_row("lawyer_profile")));
  LawyerProfileDto p;
  p.full_name = st.column_text(0);
  p.bar_number = st.column_optional_text(1);
  p.phone = st.column_optional_text(2);
  p.office_address = st.column_optional_text(3);
  p.default_currency = kDefaultCurrency;
  return p;
}

Result<AppSettings> read_app_settings(db::Connection& conn) {
  QX_ASSIGN(db::Statement st, conn.query_row("SELECT language, theme, date_format, week_starts_on, "
                                             "usage_counters_enabled, lock_timeout_minutes, keep_running_in_tray "
                                             "FROM app_settings WHERE id = 1",
                                             missing_row("app_settings")));
  AppSettings s;
  s.language = st.column_text(0);
  s.theme = st.column_text(1);
  s.date_format = st.column_text(2);
  const std::int64_t week = st.column_int64(3);
  const std::int64_t timeout = st.column_int64(5);
  if (week < 0 || week > 255 || timeout < 0 || timeout > 0xFFFFFFFFll)
    return AppError(ErrorKind::Sql, "app_settings: stored value out of range");
  s.week_starts_on = static_cast<std::uint8_t>(week);
  s.usage_counters_enabled = st.column_bool(4);
  s.lock_timeout_minutes = static_cast<std::uint32_t>(timeout);
  s.keep_running_in_tray = st.column_bool(6);
  return s;
}

Result<LawyerProfileDto> update_lawyer_profile(db::Connection& conn, const LawyerProfileDto& profile) {
  const std::string now = db::format_timestamp_now();
  QX_TRY(conn.execute("UPDATE lawyer_profile SET full_name = ?1, bar_number = ?2, phone = ?3, office_address = ?4, "
                      "updated_at = ?5 WHERE id = 1",
                      profile.full_name, profile.bar_number, profile.phone, profile.office_address, now));
  return read_lawyer_profile(conn);
}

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

Status insert_initial_profile_and_settings(db::Connection& conn, std::string_view full_name,
                                           std::string_view language, std::uint32_t lock_timeout_minutes) {
  const std::string now = db::format_timestamp_now();
  QX_TRY(conn.execute("INSERT INTO lawyer_profile (id, full_name, created_at, updated_at) VALUES (1, ?1, ?2, ?2)",
                      full_name, now));
  return conn.execute(
      "INSERT INTO app_settings (id, language, lock_timeout_minutes, created_at, updated_at) VALUES (1, ?1, ?2, ?3, "
      "?3) ON CONFLICT(id) DO UPDATE SET language = excluded.language, lock_timeout_minutes = "
      "excluded.lock_timeout_minutes, updated_at = excluded.updated_at",
      language, lock_timeout_minutes, now);
}

bool is_one_of(const ValueList& list, std::string_view text) {
  return std::find(list.values.begin(), list.values.end(), text) != list.values.end();
}

bool validate_settings(const SettingsUpdateInput& input) {
  return is_one_of(kLanguageList, input.language) && is_one_of(kThemeList, input.theme) &&
         is_one_of(kDateFormatList, input.date_format) && input.week_starts_on <= 6 &&
         input.lock_timeout_minutes >= 1 && input.lock_timeout_minutes <= 1440;
}

}  // namespace tavrilo
