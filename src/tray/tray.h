// The main window's close, the shell's exit requests and the tray: quit, or lock
// the vault and hide the window so the application keeps running in the tray.
//
// Everything here runs on the shell's main thread except apply_tray_settings,
// which runs on the thread of the command that calls it. The gate is only ever
// tried, never waited for, so the main thread never waits for a command.
#pragma once

#include <string_view>

#include "base/app.h"
#include "base/result.h"

namespace tavrilo {

// Menu item ids of the tray.
inline constexpr std::string_view kTrayShow = "tray-show";
inline constexpr std::string_view kTrayLock = "tray-lock";
inline constexpr std::string_view kTrayQuit = "tray-quit";

// Set-up step: builds the tray icon and menu. A failure never stops start-up: the
// tray is then marked unavailable. The tray counts as available only while the
// shell reports a tray host that shows it (see on_tray_host_changed).
void build_tray(const App& app);

// The shell tells whether a tray host (a status-notifier host) shows the icon.
// Losing it makes the tray unavailable, so closing never hides a window that no
// tray could bring back.
void on_tray_host_changed(const App& app, bool connected);

// The close request of the window "main": decides without force.
void on_main_window_close_requested(const App& app);

// An exit request of the shell (a signal, the session ending). Returns true when
// the exit may proceed (quitting has begun); otherwise runs the forced decision.
bool on_exit_requested(const App& app);

// Quit (force, no tray, or not keeping running in the tray) or lock and hide.
// While a command holds the gate the user is told the application is busy.
void close_or_hide_to_tray(const App& app, bool force);

// Ends the session and sends "vault-locked" to the page.
Status lock_vault_and_notify(const App& app);
Status lock_from_tray(const App& app);

void on_tray_menu_event(const App& app, std::string_view item_id);
void on_second_instance(const App& app);

// The main window first, then an information message titled with the tooltip.
void notify_user(const App& app, std::string_view key);
// Logs "TRAY_UNAVAILABLE" (WARN) and shows the main window.
void mark_tray_unavailable(const App& app);

// From the settings (keep_running_in_tray, language): called by the settings
// commands and after an unlock, on the command's thread. A change of language
// relabels the tray on the main thread.
void apply_tray_settings(const App& app, bool keep_running_in_tray, std::string_view language);
// On the main thread: the menu and tooltip again, in the tray's current language.
void refresh_tray_tooltip(const App& app);

}  // namespace tavrilo
