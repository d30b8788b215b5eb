#include "config/app_config.h"

namespace tavrilo::config {

std::string content_security_policy(std::span<const std::string_view> script_hashes) {
  // The command bridge is a script message handler, not a URL, so connect-src
  // needs no endpoint beyond the page's own origin. "asset:" stays for pictures
  // the page may name by that scheme; nothing serves it, so it loads nothing.
  std::string csp =
      "default-src 'self'; img-src 'self' asset: data:; style-src 'self' 'unsafe-inline'; font-src 'self'; "
      "connect-src 'self'; object-src 'none'; frame-src 'none'; script-src 'self'";
  for (std::string_view h : script_hashes) {
    csp += ' ';
    csp += h;
  }
  return csp;
}

}  // namespace tavrilo::config
