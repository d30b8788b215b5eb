// The application's compiled-in configuration: identity, the main window, the
// scheme the page is served from and its content security policy. Nothing here is
// read from a file at run time.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tavrilo::config {

// It names the application folder, keys the single-instance guard and is the
// application's id on the session bus and in the desktop entry.
inline constexpr std::string_view kIdentifier = "com.tavrilo.vandi";
inline constexpr std::string_view kProductName = "Qaderly";
// The one version text; it comes from the project() line of the top CMakeLists.txt.
inline constexpr std::string_view kVersion = QADERLY_VERSION;

// The page is served from this custom scheme, host "localhost" only.
inline constexpr std::string_view kAssetScheme = "tavrilo";
inline constexpr std::string_view kAssetHost = "localhost";
inline constexpr std::string_view kStartUrl = "tavrilo://localhost/index.html";

struct MainWindowConfig {
  std::string_view label = "main";
  std::string_view title = "قادرلي";
  int width = 1100;  // logical pixels of the inner area
  int height = 720;
  int min_width = 760;
  int min_height = 560;
};
inline constexpr MainWindowConfig kMainWindow{};

// The policy sent with every page: the fixed directives, then script-src with
// 'self' and the SHA-256 hashes ("'sha256-<base64>'") of the page's script files.
std::string content_security_policy(std::span<const std::string_view> script_hashes);

}  // namespace tavrilo::config
