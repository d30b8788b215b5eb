#include "tray/tray_settings.h"

#include "repositories/settings_repository.h"
#include "shell/shell.h"
#include "state/app_state.h"

namespace tavrilo {

void apply_tray_settings(const App& app, const AppSettings& settings) {
  if (app.tray == nullptr) return;
  app.tray->hide_to_tray.store(settings.keep_running_in_tray);
  const bool english = settings.language == "en";
  if (app.tray->english.exchange(english) == english) return;
  refresh_tray(app);
}

void refresh_tray(const App& app) {
  if (app.tray == nullptr || app.shell == nullptr || !app.tray->available.load()) return;
  // The tray section of the locale tables.
  const TrayTexts texts = app.tray->english.load() ? TrayTexts{"Tavrilo", "Show Tavrilo", "Lock now", "Quit"}
                                                   : TrayTexts{"تافريلو", "إظهار", "قفل الآن", "إنهاء"};
  if (!app.shell->set_tray(texts).ok()) app.tray->available.store(false);
}

}  // namespace tavrilo
