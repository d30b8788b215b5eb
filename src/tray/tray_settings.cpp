/*
 * Unpacks the two settings the tray uses and hands them to the three-argument overload.
 */
#include "tray/tray_settings.h"

#include "repositories/settings_repository.h"
#include "tray/tray.h"

namespace tavrilo {

void apply_tray_settings(const App& app, const AppSettings& settings) {
  apply_tray_settings(app, settings.keep_running_in_tray, settings.language);
}

}  // namespace tavrilo
