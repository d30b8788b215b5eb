// The tray's texts: the "tray" section of the page's own locale tables (ar.json and
// en.json, embedded when the program is built), in the tray's language.
#pragma once

#include <string>
#include <string_view>

#include "base/app.h"
#include "shell/shell.h"

namespace tavrilo {

// The fallback for a key the table lacks (or a table that does not parse).
inline constexpr std::string_view kTrayFallbackText = "Tavrilo";

// The text of `key` in the "tray" section of the English table when the tray's
// `english` flag is set, else of the Arabic one (also when there is no TrayState).
std::string tray_text(const App& app, std::string_view key);

// The same lookup in a given table's JSON text; the tables are parsed once each.
std::string tray_text_in(std::string_view locale_json, std::string_view key);

// Tooltip and the three menu items.
TrayTexts tray_texts(const App& app);

}  // namespace tavrilo
