/*
 * Decides whether a close, quit or exit request ends the process or locks the vault and hides the
 * window. These requests meet in close_or_hide_to_tray, which takes the operation gate before it
 * reads the tray flags. The host and settings functions keep those flags current, so a window is
 * hidden only while a tray can bring it back.
 */
#include "tray/tray.h"

#include <string>

#include "logging/logging.h"
#include "shell/shell.h"
#include "state/app_state.h"
#include "state/session.h"
#include "tray/tray_text.h"

namespace tavrilo {

void build_tray(const App& app) {
  if (app.tray == nullptr) return;
  if (!app.shell->set_tray(tray_texts(app)).ok()) {
    mark_tray_unavailable(app);
    return;
  }
  // An icon that was set but has no host to show it does not count yet; on_tray_host_changed
  // raises the flag later.
  app.tray->available = app.shell->tray_host_connected();
}

void on_tray_host_changed(const App& app, bool connected) {
  if (app.tray == nullptr) return;
  if (connected) {
    app.tray->available = true;
  } else {
    mark_tray_unavailable(app);
  }
}

// Showing the window matters because it may be hidden at this moment, with no tray icon left to
// reopen it. This happens even when app.tray is null.
void mark_tray_unavailable(const App& app) {
  if (app.tray != nullptr) app.tray->available = false;
  // The cause is not logged: it says nothing the user could act on.
  logging::log_warn(logging::kTrayTarget, "TRAY_UNAVAILABLE", {{"code", "TRAY_UNAVAILABLE"}});
  app.shell->show_main_window();
}

void notify_user(const App& app, std::string_view key) {
  app.shell->show_main_window();
  app.shell->show_message(tray_text(app, "tooltip"), tray_text(app, key));
}

Status lock_vault_and_notify(const App& app) {
  QX_TRY(lock_vault(*app.state));
  if (!app.shell->emit_event("vault-locked", nullptr).ok()) return ErrorKind::Operation;
  return {};
}

Status lock_from_tray(const App& app) {
  QX_ASSIGN(OperationGuard guard, app.state->begin_operation());
  Status st = lock_vault_and_notify(app);
  guard.release();
  return st;
}

void close_or_hide_to_tray(const App& app, bool force) {
  auto guard = app.state->begin_operation();
  // Even a forced quit stops here while the gate is held: nothing is locked, hidden or ended.
  if (!guard.ok()) {
    notify_user(app, "busy");
    return;
  }
  const bool available = app.tray != nullptr && app.tray->available.load();
  const bool hide_to_tray = app.tray != nullptr && app.tray->hide_to_tray.load();
  // With app.tray null both flags read false, so a plain close quits.
  if (force || !available || !hide_to_tray) {
    // Set before the exit request, so the request that follows is let through.
    app.state->quitting = true;
    app.shell->request_exit(0);
    guard->release();
    return;
  }
  // Locking comes before hiding, so a failed lock leaves the window in view.
  if (!lock_vault_and_notify(app).ok()) {
    guard->release();
    notify_user(app, "lockFailed");
    return;
  }
  if (!app.shell->hide_main_window().ok()) notify_user(app, "hideFailed");
  guard->release();
}

void on_main_window_close_requested(const App& app) { close_or_hide_to_tray(app, false); }

bool on_exit_requested(const App& app) {
  if (app.state->quitting.load()) return true;
  // This request is turned down because the forced decision makes its own, which passes once
  // `quitting` is set.
  close_or_hide_to_tray(app, true);
  return false;
}

void on_tray_menu_event(const App& app, std::string_view item_id) {
  if (item_id == kTrayShow) {
    app.shell->show_main_window();
  } else if (item_id == kTrayLock) {
    Status st = lock_from_tray(app);
    if (!st.ok()) notify_user(app, st.error().is(ErrorKind::OperationBusy) ? "busy" : "lockFailed");
  } else if (item_id == kTrayQuit) {
    close_or_hide_to_tray(app, true);
  }
}

void on_second_instance(const App& app) { app.shell->show_main_window(); }

void apply_tray_settings(const App& app, bool keep_running_in_tray, std::string_view language) {
  if (app.tray == nullptr) return;
  app.tray->hide_to_tray = keep_running_in_tray;
  const bool english = language == "en";
  // exchange returns the old flag: a first "en" gives false against true and relabels, a second
  // "en" stops here.
  if (app.tray->english.exchange(english) == english) return;
  // The posted task may run after this call has returned, so it holds its own App.
  App copy = app;
  if (!app.shell->post_to_main([copy] { refresh_tray_tooltip(copy); })) mark_tray_unavailable(app);
}

void refresh_tray_tooltip(const App& app) {
  if (!app.shell->has_tray()) return;
  if (!app.shell->set_tray(tray_texts(app)).ok()) mark_tray_unavailable(app);
}

}  // namespace tavrilo
