#include "app/desktop/run_app.h"

#include <glib-unix.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "app/application.h"
#include "app/desktop/instance_guard.h"
#include "base/process_privacy.h"
#include "app/embedded_assets.h"
#include "config/app_config.h"
#include "config/data_dir.h"
#include "shell/gtk/gtk_shell.h"
#include "tray/tray.h"

namespace tavrilo::desktop {

namespace {

constexpr int kStartupFailure = 101;

struct Program {
  gtk::GtkShell* shell = nullptr;
  Application* application = nullptr;
  InstanceGuard* guard = nullptr;
  bool started = false;
  int exit_code = 0;
};

void on_activate(GApplication* gapp, gpointer data) {
  auto* p = static_cast<Program*>(data);
  const App& app = p->application->app();
  if (p->started) {  // a launch handed over on the session bus
    on_second_instance(app);
    return;
  }
  p->started = true;
  // The window exists before the set-up hook runs, but is shown only after it
  // succeeded, so a failed start leaves no window behind.
  p->shell->create_main_window();
  Status st = p->application->setup();
  if (!st.ok()) {
    std::cerr << "Failed to setup app: error encountered during setup hook: " << st.error().display() << std::endl;
    p->exit_code = kStartupFailure;
    p->shell->discard_main_window();
    g_application_quit(gapp);
    return;
  }
  p->guard->serve([p] { on_second_instance(p->application->app()); });
  p->shell->show_initial_window();
}

gboolean on_exit_signal(gpointer data) {
  auto* p = static_cast<Program*>(data);
  // Like any exit request of the shell: it passes once quitting has begun, and
  // otherwise runs the forced close decision (busy keeps the application running).
  if (p->started && p->exit_code == 0) on_exit_requested(p->application->app());
  return G_SOURCE_CONTINUE;
}

bool automation_requested(int argc, char** argv) {
#ifdef QADERLY_AUTOMATION
  // Only for the end-to-end tests, driven by WebKitWebDriver; builds for users
  // leave QADERLY_AUTOMATION off and then no argument has any effect.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) return true;
#else
  (void)argc;
  (void)argv;
#endif
  return false;
}

}  // namespace

int run_app(int argc, char** argv) {
  make_process_private();

  const bool automation = automation_requested(argc, argv);
  const std::optional<std::filesystem::path> app_dir = application_dir_from_environment();

  InstanceGuard guard;
  if (app_dir && guard.acquire(*app_dir) == InstanceGuard::Role::Secondary) {
    // Another instance runs on this folder: it restores, shows and focuses its
    // window; this process ends before it shows any.
    guard.ask_primary_to_show();
    return 0;
  }

  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "error while building " << config::kProductName << ": cannot open the display" << std::endl;
    return kStartupFailure;
  }
  g_set_prgname(std::string(config::kIdentifier).c_str());
  g_set_application_name(std::string(config::kProductName).c_str());

  // The identifier also names the application on the session bus, where a launch
  // from another folder hands over too. The WebDriver-controlled test instance
  // stays off the bus.
  GtkApplication* gapp = gtk_application_new(std::string(config::kIdentifier).c_str(),
                                             automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS);
  int exit_code = 0;
  {
    gtk::GtkShell shell(gapp, embedded_web_assets(), gtk::ShellOptions{app_dir, automation});
    Application application(app_dir, shell);
    shell.attach(&application.app(), &application.dispatcher());

    Program program{&shell, &application, &guard};
    g_signal_connect(gapp, "activate", G_CALLBACK(&on_activate), &program);
    const guint sigterm = g_unix_signal_add(SIGTERM, &on_exit_signal, &program);
    const guint sigint = g_unix_signal_add(SIGINT, &on_exit_signal, &program);
    const guint sighup = g_unix_signal_add(SIGHUP, &on_exit_signal, &program);

    char* run_argv[] = {argv[0], nullptr};  // the application reads no arguments of its own
    const int status = g_application_run(G_APPLICATION(gapp), 1, run_argv);
    g_source_remove(sigterm);
    g_source_remove(sigint);
    g_source_remove(sighup);

    // The loop has ended. Queued commands still finish; anything they ask of the
    // main thread is answered from here until the command threads have stopped.
    shell.close_main_loop();
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
      application.shut_down();
      stopped = true;
      g_main_context_wakeup(nullptr);
    });
    while (!stopped.load()) g_main_context_iteration(nullptr, TRUE);
    stopper.join();
    exit_code = program.exit_code != 0 ? program.exit_code : status;
  }
  g_object_unref(gapp);
  return exit_code;
}

}  // namespace tavrilo::desktop
