/*
 * Puts an icon with a small menu on the desktop's status-notifier host and hands the picked
 * entry's id to a callback. Creation runs in a fixed order: the picture is written to the user's
 * runtime folder, the indicator is pointed at that folder, its connection signal is hooked up, the
 * menu is built, and only then does the indicator become active. New texts mean a whole new menu,
 * swapped in for the old one. The signal handlers hold a raw pointer to the object, so the
 * destructor detaches them from the indicator before giving it up.
 */
#include "shell/gtk/tray_icon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtk/gtk.h>

#include <cerrno>
#include <string>

// The indicator library marks its GTK 3 interface deprecated in favour of a GLib
// one that Debian 12 does not ship.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
#include <libayatana-appindicator/app-indicator.h>
G_GNUC_END_IGNORE_DEPRECATIONS

#include "base/error.h"
#include "tray/tray.h"

namespace tavrilo::gtk {

namespace {

constexpr const char* kIconName = "tavrilo";

// Writes to a temporary name and renames it into place, so a reader finds either the old picture
// or the complete new one. Returns the folder, not the file, because the indicator takes a search
// path and an icon name separately.
Result<std::string> write_icon(std::span<const unsigned char> png) {
  const std::string dir = std::string(g_get_user_runtime_dir()) + "/com.tavrilo.vandi";
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return io_error_from_errno(errno, dir);
  const std::string file = dir + "/" + kIconName + ".png";
  // The process id keeps two running processes from writing to the same temporary file.
  const std::string tmp = file + "." + std::to_string(::getpid()) + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return io_error_from_errno(errno, tmp);
  std::size_t done = 0;
  while (done < png.size()) {
    // A write may take only part of the data: of 10000 bytes, if 4096 go through, the next round
    // starts at offset 4096 with 5904 left.
    ssize_t n = ::write(fd, png.data() + done, png.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, because close and unlink may overwrite errno.
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return io_error_from_errno(err, tmp);
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return io_error_from_errno(err, file);
  }
  return dir;
}

}  // namespace

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(std::span<const unsigned char> icon_png, const TrayTexts& texts,
                                                    ItemHandler on_item, HostHandler on_host) {
  if (icon_png.empty()) return AppError(ErrorKind::Operation, "no window icon");
  QX_ASSIGN(std::string icon_dir, write_icon(icon_png));
  std::unique_ptr<TrayIcon> tray(new TrayIcon(std::move(on_item), std::move(on_host)));
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  tray->indicator_ = app_indicator_new_with_path("tavrilo", kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                 icon_dir.c_str());
  // From here on an early return destroys the half-built object; its destructor copes with a null
  // indicator or menu.
  if (tray->indicator_ == nullptr) return AppError(ErrorKind::Operation, "indicator");
  g_signal_connect(tray->indicator_, "connection-changed",
                   G_CALLBACK(+[](AppIndicator*, gboolean connected, gpointer self) {
                     auto* t = static_cast<TrayIcon*>(self);
                     t->connected_ = connected == TRUE;
                     if (t->on_host_) t->on_host_(t->connected_);
                   }),
                   tray.get());
  QX_TRY(tray->build_menu(texts));
  app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  return tray;
}

TrayIcon::~TrayIcon() {
  if (indicator_ != nullptr) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_signal_handlers_disconnect_by_data(indicator_, this);
    g_object_unref(indicator_);
  }
  if (menu_ != nullptr) g_object_unref(menu_);
}

// Serves both creation and relabelling. The indicator gets the new menu before our reference to
// the old one is dropped.
Status TrayIcon::build_menu(const TrayTexts& texts) {
  // Our own reference: the indicator takes one too and drops it on replacement.
  GtkWidget* menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
  struct Item {
    std::string_view id;
    const std::string& text;
  };
  const Item items[] = {{kTrayShow, texts.show}, {kTrayLock, texts.lock}, {kTrayQuit, texts.quit}};
  GtkWidget* show_item = nullptr;
  for (const Item& item : items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    // The entry owns this copy of the id and frees it with itself. Handlers go by the id, so
    // translated labels don't matter.
    g_object_set_data_full(G_OBJECT(entry), "tray-item-id", g_strdup(std::string(item.id).c_str()), g_free);
    g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* mi, gpointer self) {
                       auto* t = static_cast<TrayIcon*>(self);
                       const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(mi), "tray-item-id"));
                       if (t->on_item_ && id != nullptr) t->on_item_(id);
                     }),
                     this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    // Keeps the first entry, the Show one, as the target of the middle click.
    if (show_item == nullptr) show_item = entry;
  }
  gtk_widget_show_all(menu);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  app_indicator_set_menu(indicator_, GTK_MENU(menu));
  app_indicator_set_secondary_activate_target(indicator_, show_item);
  app_indicator_set_title(indicator_, texts.tooltip.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (menu_ != nullptr) g_object_unref(menu_);
  menu_ = menu;
  return {};
}

Status TrayIcon::relabel(const TrayTexts& texts) { return build_menu(texts); }

}  // namespace tavrilo::gtk
