/*
 * Maps a requested path to an embedded file and its MIME type, with the index page standing in for
 * paths that look like page routes.
 */
#include "app/embedded_assets.h"

#include <algorithm>

namespace tavrilo {

namespace {

const EmbeddedAsset* find(const EmbeddedAssets& assets, std::string_view path) {
  auto it = std::find_if(assets.files.begin(), assets.files.end(),
                         [path](const EmbeddedAsset& a) { return a.path == path; });
  return it == assets.files.end() ? nullptr : &*it;
}

// Looks at the last segment only: "/logo.png" has an extension, while "/v1.2/cases", "/.hidden"
// and "/name." have none. Without a slash, rfind() gives npos and adding 1 wraps to 0, so the
// whole path is taken.
bool has_extension(std::string_view path) {
  std::string_view last = path.substr(path.rfind('/') + 1);
  std::size_t dot = last.rfind('.');
  return dot != std::string_view::npos && dot != 0 && dot + 1 < last.size();
}

}  // namespace

std::string_view mime_type_for(std::string_view path) {
  struct Entry {
    std::string_view ext, mime;
  };
  static constexpr Entry kTypes[] = {
      {".html", "text/html"},   {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".css", "text/css"},     {".woff2", "font/woff2"},   {".woff", "font/woff"},
      {".png", "image/png"},    {".svg", "image/svg+xml"},  {".ico", "image/x-icon"},
      {".json", "application/json"}, {".txt", "text/plain"}, {".webp", "image/webp"},
  };
  // Case-sensitive, and something must precede the extension.
  for (const auto& t : kTypes)
    if (path.size() > t.ext.size() && path.substr(path.size() - t.ext.size()) == t.ext) return t.mime;
  return "application/octet-stream";
}

AssetResponse resolve_asset(const EmbeddedAssets& assets, std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedAsset* a = find(assets, path);
  // "/cases/12" gets the index page, but a missing "/app.js" gets an empty response rather than
  // HTML.
  if (a == nullptr && !has_extension(path)) a = find(assets, "/index.html");
  if (a == nullptr) return {};
  // The type follows the file found, so "/cases/12" is served as text/html.
  return AssetResponse{a, mime_type_for(a->path), a->path == "/index.html"};
}

}  // namespace tavrilo
