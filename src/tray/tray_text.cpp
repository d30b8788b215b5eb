#include "tray/tray_text.h"

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "state/app_state.h"

namespace tavrilo {

namespace locale_tables {
// kArabic and kEnglish: the page's locale tables, written into the build folder by
// cmake/TrayLocales.cmake from ui/src/locales/{ar,en}.json ("{}" when one is missing).
#include "tray/locale_tables.inc"
}  // namespace locale_tables

namespace {

using json = nlohmann::json;

// The "tray" section of one table, parsed on first use. A table that does not
// parse, or has no such section, gives an empty object: every key falls back.
const json& tray_section(std::string_view locale_json) {
  static std::mutex mutex;
  static std::map<const char*, json> cache;  // keyed by the table's address: there are two
  std::lock_guard lock(mutex);
  auto it = cache.find(locale_json.data());
  if (it != cache.end()) return it->second;
  json section = json::object();
  json root = json::parse(locale_json, nullptr, false);
  if (root.is_object()) {
    auto t = root.find("tray");
    if (t != root.end() && t->is_object()) section = *t;
  }
  return cache.emplace(locale_json.data(), std::move(section)).first->second;
}

}  // namespace

std::string tray_text_in(std::string_view locale_json, std::string_view key) {
  const json& section = tray_section(locale_json);
  auto it = section.find(key);
  if (it != section.end() && it->is_string()) return it->get<std::string>();
  return std::string(kTrayFallbackText);
}

std::string tray_text(const App& app, std::string_view key) {
  bool english = app.tray != nullptr && app.tray->english.load();
  return tray_text_in(english ? locale_tables::kEnglish : locale_tables::kArabic, key);
}

TrayTexts tray_texts(const App& app) {
  return TrayTexts{tray_text(app, "tooltip"), tray_text(app, "show"), tray_text(app, "lock"), tray_text(app, "quit")};
}

}  // namespace tavrilo
