// Native file and message dialogs, the opener, revealing files, printing and the
// tray. A command thread that needs an answer waits for the main thread's.
#include <future>

#include "app/embedded_assets.h"
#include "app/navigation.h"
#include "config/app_config.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/tray_icon.h"
#include "tray/tray.h"

namespace tavrilo::gtk {

// One dialog's state, shared by the waiting command thread, the response handler and
// open_dialogs_. An answer can come from the user or from a cancellation, and a promise throws
// when it is set twice, so `finish` keeps the first answer and ignores later ones.
struct GtkShell::PendingDialog {
  std::promise<DialogAnswer> answer;
  GtkFileChooserNative* chooser = nullptr;
  bool done = false;

  void finish(DialogAnswer a) {
    if (done) return;
    done = true;
    answer.set_value(std::move(a));
  }
};

// Builds the chooser in a task on the main thread and blocks the calling thread on the future
// until the response handler or cancel_open_dialogs answers. A default DialogAnswer means that
// nothing was chosen; it also stands for a main loop that is gone.
DialogAnswer GtkShell::run_file_dialog(GtkFileChooserAction action, const FileDialogOptions& options, bool multiple) {
  // The main thread must never wait for its own dialog.
  if (on_main_thread()) return DialogAnswer{};
  auto pending = std::make_shared<PendingDialog>();
  auto future = pending->answer.get_future();
  bool posted = post_to_main([this, pending, action, options, multiple] {
    // The loop can close after the task was posted. Answering here keeps the command thread from
    // waiting for a dialog that will not open.
    if (!loop_open_.load()) {
      pending->finish(DialogAnswer{});
      return;
    }
    const char* title = options.title.empty() ? nullptr : options.title.c_str();
    // The reference returned here is the shell's own; the response handler or cancel_open_dialogs
    // releases it.
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title, window_ ? GTK_WINDOW(window_) : nullptr,
                                                                action, nullptr, nullptr);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
      if (!options.proposed_name.empty()) gtk_file_chooser_set_current_name(fc, options.proposed_name.c_str());
    }
    gtk_file_chooser_set_select_multiple(fc, multiple ? TRUE : FALSE);
    gtk_file_chooser_set_local_only(fc, FALSE);  // a remote choice is answered as "not a path"
    if (options.start_folder) {
      gtk_file_chooser_set_current_folder(fc, options.start_folder->c_str());
    } else if (action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) {
      // GTK opens a folder chooser on "Recent", where no folder can be chosen
      // until the user goes somewhere else: start at home instead.
      gtk_file_chooser_set_current_folder(fc, g_get_home_dir());
    }
    for (const FileFilter& f : options.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const std::string& p : f.patterns) gtk_file_filter_add_pattern(filter, p.c_str());
      gtk_file_chooser_add_filter(fc, filter);  // takes the filter
    }
    pending->chooser = chooser;
    // Listed before it is shown, so that cancel_open_dialogs can reach it for as long as it is
    // open.
    open_dialogs_.push_back(pending);
    struct Ctx {
      GtkShell* shell;
      std::shared_ptr<PendingDialog> pending;
    };
    // The Ctx belongs to the signal's closure, whose destroy function deletes it. GLib keeps the
    // closure alive while the handler runs, so `ctx` stays valid up to the handler's last line.
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
          auto* ctx = static_cast<Ctx*>(data);
          DialogAnswer a;
          if (response == GTK_RESPONSE_ACCEPT) {
            a.kind = DialogAnswer::Kind::Chosen;
            GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(d));
            for (GSList* i = files; i != nullptr; i = i->next) {
              char* path = g_file_get_path(G_FILE(i->data));
              // One choice without a local path spoils the whole answer. With /a, a remote file
              // and /b chosen, the loop still collects /a and /b, but the test below then clears
              // them, so the caller never gets part of a selection.
              if (path == nullptr) a.kind = DialogAnswer::Kind::NotAPath;
              else a.paths.emplace_back(path);
              g_free(path);
            }
            g_slist_free_full(files, g_object_unref);
            // Accepting with no file at all is answered the same way, so Chosen always comes with
            // at least one path.
            if (a.kind == DialogAnswer::Kind::NotAPath || a.paths.empty()) {
              a.kind = DialogAnswer::Kind::NotAPath;
              a.paths.clear();
            }
          }
          // This wakes the command thread; the rest of the handler touches only what belongs to
          // the main thread.
          ctx->pending->finish(std::move(a));
          std::erase(ctx->shell->open_dialogs_, ctx->pending);
          ctx->pending->chooser = nullptr;
          g_object_unref(d);
        }),
        new Ctx{this, pending}, +[](gpointer data, GClosure*) { delete static_cast<Ctx*>(data); }, GConnectFlags{});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  });
  // No task will answer the promise, and `pending` keeps it alive, so waiting on the future would
  // never end.
  if (!posted) return DialogAnswer{};
  return future.get();
}

void GtkShell::cancel_open_dialogs() {
  // The list is moved out first, so the loop walks a vector that nothing else can change.
  auto dialogs = std::move(open_dialogs_);
  open_dialogs_.clear();
  for (auto& d : dialogs) {
    // The waiting thread is released before the chooser is taken down.
    d->finish(DialogAnswer{});
    if (d->chooser != nullptr) {
      gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(d->chooser));
      g_object_unref(d->chooser);
      d->chooser = nullptr;
    }
  }
}

DialogAnswer GtkShell::save_file_dialog(const FileDialogOptions& options) {
  return run_file_dialog(GTK_FILE_CHOOSER_ACTION_SAVE, options, false);
}

DialogAnswer GtkShell::open_file_dialog(const FileDialogOptions& options, bool multiple) {
  return run_file_dialog(GTK_FILE_CHOOSER_ACTION_OPEN, options, multiple);
}

DialogAnswer GtkShell::pick_folder_dialog(const FileDialogOptions& options) {
  return run_file_dialog(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, options, false);
}

namespace {

Status launch_default(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    // The message is copied because g_clear_error frees it.
    std::string text = error != nullptr ? error->message : "no handler";
    g_clear_error(&error);
    return AppError(ErrorKind::Operation, text);
  }
  return {};
}

// The URI of a file made from the path's own bytes (a GFile), never from a text
// conversion: a home folder whose name is not UTF-8 still names the same file.
std::string file_uri(const std::filesystem::path& path) {
  // An empty result means "no URI"; the callers refuse to go on with it for the path they were
  // given.
  if (!path.is_absolute()) return "";
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  g_object_unref(file);
  std::string out = uri != nullptr ? uri : "";
  g_free(uri);
  return out;
}

}  // namespace

Status GtkShell::open_uri(const std::string& uri) {
  // Only web, mail and telephone links; never a local file.
  if (!is_opener_url(uri)) return ErrorKind::Operation;
  Status st = ErrorKind::Operation;
  // Capturing by reference is sound because call_on_main returns only once the task has run or
  // cannot run.
  if (!call_on_main([&] { st = launch_default(uri); })) return ErrorKind::Operation;
  return st;
}

// The way to open files and folders, which open_uri refuses.
Status GtkShell::open_path(const std::filesystem::path& path) {
  const std::string uri = file_uri(path);
  if (uri.empty()) return ErrorKind::Operation;
  Status st = ErrorKind::Operation;
  if (!call_on_main([&] { st = launch_default(uri); })) return ErrorKind::Operation;
  return st;
}

// Asks the file manager over D-Bus without blocking the main thread; the reply's callback sets the
// promise on which a command thread waits.
Status GtkShell::reveal_path(const std::filesystem::path& path) {
  const std::string uri = file_uri(path);
  const std::string parent = file_uri(path.parent_path().empty() ? path : path.parent_path());
  if (uri.empty()) return ErrorKind::Operation;
  // Shared because post_to_main takes a std::function, which must be copyable, and a promise is
  // not. It also has to outlive this call when the main thread does not wait for it.
  auto done = std::make_shared<std::promise<Status>>();
  auto future = done->get_future();
  auto start = [uri, parent, done] {
    // The file manager's own interface selects the item; without one, open its folder.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
      done->set_value(launch_default(parent));
      return;
    }
    const char* uris[] = {uri.c_str(), nullptr};
    struct Ctx {
      std::shared_ptr<std::promise<Status>> done;
      std::string parent;
    };
    // The variant copies the strings, so `uris` may go out of scope before the reply. The wait is
    // limited to 5000 ms; a timeout counts as no reply and opens the parent folder.
    g_dbus_connection_call(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          // Takes the Ctx over, so it is freed on both branches.
          std::unique_ptr<Ctx> ctx(static_cast<Ctx*>(data));
          GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
          if (reply != nullptr) {
            g_variant_unref(reply);
            ctx->done->set_value(Status{});
          } else {
            ctx->done->set_value(launch_default(ctx->parent));
          }
        },
        new Ctx{done, parent});
    // The call in progress holds its own reference to the connection.
    g_object_unref(bus);
  };
  // The reply's callback runs from this same loop, so waiting here would block the very thing
  // waited for.
  if (on_main_thread()) {
    start();  // nothing may wait on the main thread: report the hand-over
    return {};
  }
  if (!post_to_main(start)) return ErrorKind::Operation;
  return future.get();
}

Status GtkShell::print_window(const std::string& window_label) {
  if (window_label != config::kMainWindow.label) return ErrorKind::Operation;
  // Success means the request was handed over; the print dialog follows.
  if (!post_to_main([this] {
        // The window can be gone by the time the task runs.
        if (view_ == nullptr) return;
        WebKitPrintOperation* op = webkit_print_operation_new(view_);
        webkit_print_operation_run_dialog(op, GTK_WINDOW(window_));
        g_object_unref(op);
      }))
    return ErrorKind::Operation;
  return {};
}

void GtkShell::show_message(const std::string& title, const std::string& text) {
  // The texts are copied, since the task may run after the caller has returned. The message is
  // passed through "%s", so a percent sign in it is shown as it is.
  auto show = [title, text] {
    // No owner window and no waiting: the answer is not needed.
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                            "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(box);
  };
  if (on_main_thread())
    show();
  else
    post_to_main(show);
}

// The first call that succeeds creates the icon; later ones only change its texts.
Status GtkShell::set_tray(const TrayTexts& texts) {
  Status st = ErrorKind::Operation;
  bool ran = call_on_main([&] {
    if (tray_) {
      st = tray_->relabel(texts);
      return;
    }
    AssetResponse logo = resolve_asset(assets_, "/logo.png");
    // Stays empty when the logo is missing or is not a PNG; the icon is created all the same.
    std::span<const unsigned char> png;
    if (logo.asset != nullptr && logo.mime == "image/png") png = {logo.asset->data, logo.asset->size};
    auto created = TrayIcon::create(
        png, texts,
        [this](std::string_view id) {
          // `app_` is read when the event arrives, not when the icon is made, so events before
          // attach are dropped.
          if (app_ != nullptr) on_tray_menu_event(*app_, id);
        },
        [this](bool connected) {
          if (app_ != nullptr) on_tray_host_changed(*app_, connected);
        });
    if (!created.ok()) {
      st = created.error();
      return;
    }
    // Set only on success: after a failure `tray_` stays null and the next call tries again.
    tray_ = std::move(created).value();
    st = {};
  });
  return ran ? st : Status{ErrorKind::Operation};
}

bool GtkShell::has_tray() {
  bool has = false;
  // Without a main thread the task does not run and the answer stays false.
  call_on_main([&] { has = tray_ != nullptr; });
  return has;
}

bool GtkShell::tray_host_connected() {
  bool connected = false;
  call_on_main([&] { connected = tray_ != nullptr && tray_->connected(); });
  return connected;
}

}  // namespace tavrilo::gtk
