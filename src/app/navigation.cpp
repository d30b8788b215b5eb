/*
 * Reduces a URL to a lower-cased scheme and host, then decides from those two alone whether the
 * window may go there or the link may be opened outside. Both string checks go through parse_url,
 * and a URL it rejects is refused by both.
 */
#include "app/navigation.h"

#include <algorithm>

#include "config/app_config.h"
#include "base/ascii.h"

namespace tavrilo {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

}  // namespace

std::optional<UrlParts> parse_url(std::string_view url) {
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ':'
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = url[i];
    if (!is_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  UrlParts parts;
  parts.scheme = lower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return parts;  // no authority: mailto:, data:, about:blank
  rest.remove_prefix(2);
  // Cutting at the first slash, question mark or hash keeps an @ or colon in the path out of the
  // host.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host;
  if (!authority.empty() && authority.front() == '[') {
    // Colons inside the brackets do not start a port: [::1]:8080 gives [::1], brackets kept.
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  parts.host = lower(host);
  return parts;
}

bool is_allowed_navigation(const UrlParts& url) {
  if (url.scheme.empty() || url.host.empty()) return false;
  return url.scheme == config::kAssetScheme && url.host == config::kAssetHost;
}

bool is_allowed_navigation(std::string_view url) {
  auto parts = parse_url(url);
  return parts && is_allowed_navigation(*parts);
}

bool is_opener_url(std::string_view url) {
  auto parts = parse_url(url);
  if (!parts) return false;
  const std::string& s = parts->scheme;
  // Without the two slashes, as in http:example.com, the host stays empty and the link is refused.
  if (s == "http" || s == "https") return !parts->host.empty();
  return s == "mailto" || s == "tel";
}

}  // namespace tavrilo
