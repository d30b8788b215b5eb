// The window "main": creation, close requests, its saved state, showing and
// hiding, quitting; and handing work to the main thread.
#include <future>
#include <thread>

#include "config/app_config.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/tray_icon.h"
#include "tray/tray.h"

// Last: Xlib defines Status as a macro, which our own Status must not meet.
#include <gdk/gdkx.h>
#undef Status

namespace tavrilo::gtk {

namespace {

// Set by the shell's constructor, which therefore has to run on the thread that will run the GTK
// loop.
std::thread::id g_main_thread;

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  // Removes the source after one run; GLib then calls free_task, which also frees a task whose
  // source is dropped without having run.
  return G_SOURCE_REMOVE;
}

void free_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

bool is_x11(GtkWidget* widget) { return GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget)); }

// Whether a saved position still lies (in part) on one of today's monitors.
bool on_some_monitor(GdkDisplay* display, int x, int y, int width, int height) {
  // The overlap is measured per monitor and comes out negative when there is none. On a 1920x1080
  // monitor at 0,0, a 1000x700 window at x = -900 shows 100 pixels across, which is enough; at y =
  // 1050 only 30 rows show, which is too few.
  const int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    const int visible_w = std::min(x + width, area.x + area.width) - std::max(x, area.x);
    const int visible_h = std::min(y + height, area.y + area.height) - std::max(y, area.y);
    if (visible_w >= 80 && visible_h >= 40) return true;  // enough of the title bar to grab
  }
  return false;
}

}  // namespace

GtkShell::GtkShell(GtkApplication* application, const EmbeddedAssets& assets, ShellOptions options)
    : application_(application), assets_(assets), options_(std::move(options)) {
  g_main_thread = std::this_thread::get_id();
  // Starting values for a first run, when no saved state replaces them.
  normal_state_.width = config::kMainWindow.width;
  normal_state_.height = config::kMainWindow.height;
}

// The tray icon goes first, since its callbacks could otherwise reach a shell that is being taken
// apart.
GtkShell::~GtkShell() {
  tray_.reset();
  if (window_ != nullptr) gtk_widget_destroy(window_);
  if (content_ != nullptr) g_object_unref(content_);
  if (context_ != nullptr) g_object_unref(context_);
}

void GtkShell::attach(const App* app, Dispatcher* dispatcher) {
  app_ = app;
  dispatcher_ = dispatcher;
}

bool GtkShell::on_main_thread() const { return std::this_thread::get_id() == g_main_thread; }

bool GtkShell::post_to_main(std::function<void()> task) {
  // Once the loop is closed a task is refused and the caller gets false, instead of a promise that
  // it will run.
  if (!loop_open_.load()) return false;
  // Default priority puts the task level with ordinary events, ahead of normal idle work. The heap
  // copy of the function belongs to the source.
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_task, new std::function<void()>(std::move(task)), &free_task);
  return true;
}

// Runs fn on the main thread and returns after it has finished; false means it was not run.
bool GtkShell::call_on_main(const std::function<void()>& fn) {
  // Queuing and then waiting here would block the very thread that has to run the task.
  if (on_main_thread()) {
    fn();
    return true;
  }
  // Shared with the task, so the promise outlives set_value even if the waiting thread wakes and
  // returns at once. fn itself can be captured by reference because the caller stays blocked until
  // it is done.
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  if (!post_to_main([&fn, done] {
        fn();
        done->set_value();
      }))
    return false;
  future.wait();
  return true;
}

void GtkShell::close_main_loop() {
  // The flag drops before the dialogs are cancelled, so whatever the cancelling sets off can no
  // longer queue new tasks.
  loop_open_ = false;
  cancel_open_dialogs();
}

void GtkShell::create_main_window() {
  // Comes first because the view is put into the window below.
  setup_web_view();
  window_ = gtk_application_window_new(application_);
  GtkWindow* win = GTK_WINDOW(window_);
  gtk_window_set_title(win, std::string(config::kMainWindow.title).c_str());
  gtk_window_set_role(win, std::string(config::kMainWindow.label).c_str());
  gtk_window_set_default_size(win, config::kMainWindow.width, config::kMainWindow.height);
  GdkGeometry hints{};
  hints.min_width = config::kMainWindow.min_width;
  hints.min_height = config::kMainWindow.min_height;
  gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkShell::on_delete_event), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkShell::on_configure_event), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkShell::on_window_state_event), this);

  // The page's logo is also the window's (and the tray's) icon.
  AssetResponse logo = resolve_asset(assets_, "/logo.png");
  if (logo.asset != nullptr && logo.mime == "image/png") {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader != nullptr) {
      if (gdk_pixbuf_loader_write(loader, logo.asset->data, logo.asset->size, nullptr) &&
          gdk_pixbuf_loader_close(loader, nullptr)) {
        // The pixbuf belongs to the loader; GTK takes its own reference, so the loader can be
        // released afterwards.
        if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(icon);
      }
      g_object_unref(loader);
    }
  }
  // Done before the window is first shown, so it appears at its saved size and place.
  restore_window_state();
  gtk_widget_show(GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, std::string(config::kStartUrl).c_str());
}

void GtkShell::show_initial_window() {
  if (window_ == nullptr) return;
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// The view is a child of the window and goes with it, so both pointers are cleared; the null
// checks elsewhere then turn later calls into no-ops or errors.
void GtkShell::discard_main_window() {
  tray_.reset();
  if (window_ != nullptr) gtk_widget_destroy(window_);
  window_ = nullptr;
  view_ = nullptr;
}

gboolean GtkShell::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  // Before attach() there is no app to decide, and the close request is simply swallowed.
  if (self->app_ != nullptr) on_main_window_close_requested(*self->app_);
  return TRUE;  // the decision hides or quits; the window itself is never destroyed here
}

gboolean GtkShell::on_configure_event(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  // Only the plain size and position are recorded. A maximized window of 1920x1080 leaves the
  // earlier 1000x700 in place, so that is what gets saved and what un-maximizing after a restart
  // returns to.
  if (!self->maximized_ && !self->fullscreen_ && !self->iconified_) {
    GtkWindow* win = GTK_WINDOW(widget);
    gtk_window_get_size(win, &self->normal_state_.width, &self->normal_state_.height);
    if (is_x11(widget)) {
      int x = 0, y = 0;
      gtk_window_get_position(win, &x, &y);
      self->normal_state_.x = x;
      self->normal_state_.y = y;
    }
  }
  return FALSE;
}

gboolean GtkShell::on_window_state_event(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  const GdkWindowState s = event->new_window_state;
  self->maximized_ = (s & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  self->fullscreen_ = (s & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  self->iconified_ = (s & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

void GtkShell::restore_window_state() {
  // Without an app folder nothing is restored or saved, and the defaults stand.
  if (!options_.app_dir || window_ == nullptr) return;
  config::WindowStates states = config::read_window_states(*options_.app_dir / config::kWindowStateFileName);
  auto it = states.find(std::string(config::kMainWindow.label));
  if (it == states.end()) return;
  const config::WindowState& s = it->second;
  GtkWindow* win = GTK_WINDOW(window_);
  // A saved size below the minimum, even zero, is raised to it.
  const int width = std::max(s.width, config::kMainWindow.min_width);
  const int height = std::max(s.height, config::kMainWindow.min_height);
  // The default size counts only until the window is first shown; a realized window has to be
  // resized instead.
  if (gtk_widget_get_realized(window_))
    gtk_window_resize(win, width, height);
  else
    gtk_window_set_default_size(win, width, height);
  normal_state_.width = width;
  normal_state_.height = height;
  // Only X11 lets a program place its window; elsewhere the system decides.
  if (s.x && s.y && is_x11(window_) && on_some_monitor(gtk_widget_get_display(window_), *s.x, *s.y, width, height)) {
    gtk_window_move(win, *s.x, *s.y);
    normal_state_.x = s.x;
    normal_state_.y = s.y;
  }
  gtk_window_set_decorated(win, s.decorated ? TRUE : FALSE);
  if (s.maximized) gtk_window_maximize(win);
  if (s.fullscreen) gtk_window_fullscreen(win);
}

void GtkShell::save_window_state() {
  if (!options_.app_dir || window_ == nullptr) return;
  const auto file = *options_.app_dir / config::kWindowStateFileName;
  // Reads the file back first, so entries stored under other labels survive the write.
  config::WindowStates states = config::read_window_states(file);
  // Size and position come from the last normal state, while the flags describe the window as it
  // is now.
  config::WindowState s = normal_state_;
  s.maximized = maximized_;
  s.fullscreen = fullscreen_;
  s.decorated = gtk_window_get_decorated(GTK_WINDOW(window_)) == TRUE;
  states[std::string(config::kMainWindow.label)] = s;
  (void)config::write_window_states(file, states);  // a lost window state is no reason to fail the quit
}

void GtkShell::show_main_window_now() {
  if (window_ == nullptr) return;
  GtkWindow* win = GTK_WINDOW(window_);
  // Restore, show, focus: each is tried even if an earlier one did nothing.
  if (iconified_) gtk_window_deiconify(win);
  gtk_widget_show(window_);
  guint32 timestamp = gtk_get_current_event_time();
  GdkWindow* gdk = gtk_widget_get_window(window_);
  // GTK reports GDK_CURRENT_TIME when no event is being handled. Window managers may refuse focus
  // to a request without a real timestamp, so on X11 the server is asked for one.
  if (timestamp == GDK_CURRENT_TIME && gdk != nullptr && GDK_IS_X11_WINDOW(gdk))
    timestamp = gdk_x11_get_server_time(gdk);  // no event to take it from (a second launch, a signal)
  gtk_window_present_with_time(win, timestamp);
}

// Can be called from any thread. Off the main thread it does not wait, and the request is dropped
// if the loop is already closed.
void GtkShell::show_main_window() {
  if (on_main_thread())
    show_main_window_now();
  else
    post_to_main([this] { show_main_window_now(); });
}

// Waits for the main thread and reports the visibility found there, so a missing window counts as
// a failure, as does a closed loop.
Status GtkShell::hide_main_window() {
  bool hidden = false;
  if (!call_on_main([&] {
        if (window_ == nullptr) return;
        gtk_widget_hide(window_);
        hidden = !gtk_widget_get_visible(window_);
      }))
    return ErrorKind::Operation;
  return hidden ? Status{} : Status{ErrorKind::Operation};
}

void GtkShell::request_exit(int) {
  // The exit code is always 0 here; the program returns it once the loop has ended.
  auto quit = [this] {
    // The state is saved while the window is still up, before hiding it and ending the loop.
    save_window_state();
    tray_.reset();  // the icon leaves the tray
    if (window_ != nullptr) gtk_widget_hide(window_);
    g_application_quit(G_APPLICATION(application_));
  };
  if (on_main_thread())
    quit();
  else if (!post_to_main(quit))
    g_application_quit(G_APPLICATION(application_));
}

}  // namespace tavrilo::gtk
