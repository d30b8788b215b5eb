// The desktop shell on GTK 3 and WebKitGTK: the main window with its web view, the
// page served from the embedded assets, the command bridge and events, the
// navigation guard and opener, native dialogs, printing, the tray icon and the
// window state.
//
// Every GTK and WebKit call happens on the main thread. The Shell methods may be
// called from any thread: they run directly when called on the main thread, and
// are otherwise handed to it while the caller waits for the answer.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/embedded_assets.h"
#include "base/app.h"
#include "config/permissions.h"
#include "config/window_state.h"
#include "shell/shell.h"

namespace tavrilo {

class Dispatcher;

namespace gtk {

class TrayIcon;

struct ShellOptions {
  std::optional<std::filesystem::path> app_dir;  // where the window state is kept
  bool automation = false;                       // driven by WebKitWebDriver (tests only)
};

// It answers the page's plugin commands too (config::plugin_commands).
class GtkShell : public Shell, private config::PluginHost {
 public:
  GtkShell(GtkApplication* application, const EmbeddedAssets& assets, ShellOptions options);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // The back end, once it exists; before that, page calls are refused.
  void attach(const App* app, Dispatcher* dispatcher);

  // Creates the window "main" (not yet shown), restores its saved state and
  // starts loading the page.
  void create_main_window();
  // Shows the window for the first time.
  void show_initial_window();
  // Destroys the window without saving anything (start-up failed).
  void discard_main_window();

  // Once the event loop has ended: open dialogs are cancelled and later calls from
  // command threads get no main thread (they fail or cancel at once).
  void close_main_loop();

  GtkWidget* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // Shell
  DialogAnswer save_file_dialog(const FileDialogOptions& options) override;
  DialogAnswer open_file_dialog(const FileDialogOptions& options, bool multiple) override;
  DialogAnswer pick_folder_dialog(const FileDialogOptions& options) override;
  Status open_uri(const std::string& uri) override;
  Status open_path(const std::filesystem::path& path) override;
  Status reveal_path(const std::filesystem::path& path) override;
  Status print_window(const std::string& window_label) override;
  void show_message(const std::string& title, const std::string& text) override;
  Status emit_event(const std::string& event, const nlohmann::json& payload) override;
  Status set_tray(const TrayTexts& texts) override;
  bool has_tray() override;
  bool tray_host_connected() override;
  bool post_to_main(std::function<void()> task) override;
  void show_main_window() override;
  Status hide_main_window() override;
  void request_exit(int code) override;

 private:
  struct Listener {
    long long id;
    std::string event;
    long long handler;
  };
  struct PendingDialog;

  // Runs `fn` on the main thread and waits for it; false when there is no main thread any more.
  bool call_on_main(const std::function<void()>& fn);
  bool on_main_thread() const;

  // Page, bridge and policy (page.cpp).
  void setup_web_view();
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                  gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_responsive_changed(WebKitWebView*, GParamSpec*, gpointer self);
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  bool page_is_ours() const;
  // What the plugin commands act on (page.cpp, and the window state in window.cpp).
  long long listen(const std::string& event, long long handler) override;
  void unlisten(long long event_id) override;
  bool has_window() override;
  config::WindowFacts window_facts() override;
  void toggle_maximize() override;

  // Window (window.cpp).
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure_event(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state_event(GtkWidget*, GdkEventWindowState* event, gpointer self);
  void restore_window_state() override;
  void save_window_state() override;
  void show_main_window_now();

  // Dialogs (dialogs.cpp).
  DialogAnswer run_file_dialog(GtkFileChooserAction action, const FileDialogOptions& options, bool multiple);
  void cancel_open_dialogs();

  GtkApplication* application_;
  const EmbeddedAssets& assets_;
  ShellOptions options_;
  std::string csp_;
  const App* app_ = nullptr;
  Dispatcher* dispatcher_ = nullptr;

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;

  std::vector<Listener> listeners_;
  long long next_listener_id_ = 1;
  gint64 page_reloaded_at_ = 0;  // monotonic µs of the last reload after the page's process ended

  config::WindowState normal_state_;  // size and position while neither maximized nor full-screen
  bool maximized_ = false;
  bool fullscreen_ = false;
  bool iconified_ = false;

  std::unique_ptr<TrayIcon> tray_;
  std::vector<std::shared_ptr<PendingDialog>> open_dialogs_;
  std::atomic<bool> loop_open_{true};
};

}  // namespace gtk
}  // namespace tavrilo
