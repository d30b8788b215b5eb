// What of the settings reaches the tray: whether closing the window hides it to
// the tray, and the language of the tray's texts (see tray/tray.h).
#pragma once

#include "base/app.h"

namespace tavrilo {

struct AppSettings;

// Copies keep-running-in-tray and the language into TrayState; relabels the tray
// on the main thread when the language changed. Runs on the command's thread.
void apply_tray_settings(const App& app, const AppSettings& settings);

}  // namespace tavrilo
