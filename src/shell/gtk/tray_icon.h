// The tray icon "tavrilo" with its menu (Show, Lock, Quit), on a status-notifier
// host through Ayatana AppIndicator. There is no left-click action and no
// tooltip on that protocol: the tooltip text becomes the indicator's title, a
// left click opens the menu (Show is its first item), and the middle click
// (secondary activation) shows the window.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/shell.h"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace tavrilo::gtk {

class TrayIcon {
 public:
  using ItemHandler = std::function<void(std::string_view item_id)>;
  using HostHandler = std::function<void(bool connected)>;

  // `icon_png`: the picture; it is written into a private runtime folder, where
  // the indicator's host reads it by name.
  static Result<std::unique_ptr<TrayIcon>> create(std::span<const unsigned char> icon_png, const TrayTexts& texts,
                                                  ItemHandler on_item, HostHandler on_host);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // New texts: a new menu and title.
  Status relabel(const TrayTexts& texts);
  // Connected to a status-notifier host that shows it.
  bool connected() const { return connected_; }

 private:
  TrayIcon(ItemHandler on_item, HostHandler on_host) : on_item_(std::move(on_item)), on_host_(std::move(on_host)) {}
  Status build_menu(const TrayTexts& texts);

  ItemHandler on_item_;
  HostHandler on_host_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  bool connected_ = false;
};

}  // namespace tavrilo::gtk
