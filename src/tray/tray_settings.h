// What of the settings reaches the tray: whether closing the window hides it to
// the tray, and the language of the tray's texts.
#pragma once

#include "app/app.h"

namespace tavrilo {

struct AppSettings;

// Copies keep-running-in-tray and the language into TrayState; relabels the tray
// when the language flag changed. Runs on the command's thread.
void apply_tray_settings(const App& app, const AppSettings& settings);

// Rebuilds the tray's menu and tooltip in the current language (TrayState's
// `english`). The shell marshals the work to its main thread; a failure leaves
// the application without a tray.
void refresh_tray(const App& app);

}  // namespace tavrilo
