// The two one-row tables of the user's configuration: app_settings and
// lawyer_profile (both id 1). The only code that reads or writes them. Each call
// runs on the caller's connection, one self-committing statement at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "db/connection.h"
#include "db/record_description.h"
#include "db/record_fields.h"

namespace tavrilo {

// The values a setting may hold: the table's constraints, and what
// validate_settings (and the first set-up, for the language) checks against.
inline constexpr std::string_view kLanguages[] = {"ar", "en"};
inline constexpr ValueList kLanguageList{"Language", kLanguages};
inline constexpr std::string_view kThemes[] = {"system", "light", "dark"};
inline constexpr ValueList kThemeList{"Theme", kThemes};
inline constexpr std::string_view kDateFormats[] = {"dd/MM/yyyy", "yyyy-MM-dd"};
inline constexpr ValueList kDateFormatList{"DateFormat", kDateFormats};
// Whether `text` is one of the list's values.
bool is_one_of(const ValueList& list, std::string_view text);

struct AppSettings {
  std::string language;
  std::string theme;
  std::string date_format;
  std::uint8_t week_starts_on = 6;
  bool usage_counters_enabled = false;
  std::uint32_t lock_timeout_minutes = 15;
  bool keep_running_in_tray = false;
  bool operator==(const AppSettings&) const = default;
};

struct SettingsUpdateInput {
  std::string language;
  std::string theme;
  std::string date_format;
  std::uint8_t week_starts_on = 0;
  std::uint32_t lock_timeout_minutes = 0;
  bool keep_running_in_tray = false;
};

inline constexpr const char* kDefaultCurrency = "EGP";
// The currencies a profile may name: the one there is.
inline constexpr std::string_view kCurrencies[] = {kDefaultCurrency};
inline constexpr ValueList kCurrencyList{"Currency", kCurrencies};

struct LawyerProfileDto {
  std::string full_name;
  std::optional<std::string> bar_number;
  std::optional<std::string> phone;
  std::optional<std::string> office_address;
  std::string default_currency = kDefaultCurrency;
  bool operator==(const LawyerProfileDto&) const = default;
};

// The settings and the profile as the page receives them, each field read from
// its column of the reads below (the profile's currency from none: it is the
// struct's own).
RecordFields<AppSettings> app_settings_fields();
RecordFields<LawyerProfileDto> lawyer_profile_fields();

Result<LawyerProfileDto> read_lawyer_profile(db::Connection& conn);
Result<AppSettings> read_app_settings(db::Connection& conn);
Result<LawyerProfileDto> update_lawyer_profile(db::Connection& conn, const LawyerProfileDto& profile);
Status update_app_settings(db::Connection& conn, const SettingsUpdateInput& input);
Status set_usage_counters_enabled(db::Connection& conn, bool enabled);
Status insert_initial_profile_and_settings(db::Connection& conn, std::string_view full_name,
                                           std::string_view language, std::uint32_t lock_timeout_minutes);

// The values the user may choose: the same rules as the table's constraints.
bool validate_settings(const SettingsUpdateInput& input);

}  // namespace tavrilo
