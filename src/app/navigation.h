// Which addresses the main window may show, and which links go to the system's
// default handler instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrilo {

// The two parts of a URL the decisions look at, as a URL parser normalises them
// (scheme and host lower-cased, user information and port removed).
struct UrlParts {
  std::string scheme;
  std::string host;  // empty when the URL has no authority
};

// Splits an absolute URL; nothing when it has no valid scheme.
std::optional<UrlParts> parse_url(std::string_view url);

// True when the window may navigate there: only the application's own scheme with
// host "localhost". The web schemes are refused outright: nothing of ours serves
// them, and a local web server on *.localhost must never be shown in the window
// that holds the command bridge.
bool is_allowed_navigation(const UrlParts& url);
bool is_allowed_navigation(std::string_view url);

// True for the links that are handed to the system's default handler: http,
// https, mailto and tel. Never file: or anything else.
bool is_opener_url(std::string_view url);

}  // namespace tavrilo
