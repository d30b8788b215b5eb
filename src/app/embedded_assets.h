// The built page compiled into the program, and how a request path maps to it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tavrilo {

struct EmbeddedAsset {
  std::string_view path;  // URL path, e.g. "/index.html", "/assets/index-3fa9.js"
  const unsigned char* data;
  std::size_t size;
};

struct EmbeddedAssets {
  std::span<const EmbeddedAsset> files;
  // "'sha256-<base64>'" of every script file, added to the page's policy.
  std::span<const std::string_view> script_hashes;
};

// The page's files, generated from ui/dist when the program is built (linked into
// the desktop program only).
const EmbeddedAssets& embedded_web_assets();

struct AssetResponse {
  const EmbeddedAsset* asset = nullptr;  // null: 404
  std::string_view mime;                 // bare MIME type
  bool is_page = false;                  // the page itself: sent with the policy
};

// Looks a request path up. "/" and unknown paths without an extension (the
// page's own routes, so a reload on /cases/<id> works) give index.html; an unknown
// path with an extension gives nothing.
AssetResponse resolve_asset(const EmbeddedAssets& assets, std::string_view path);

// The MIME type by the file name's extension; application/octet-stream otherwise.
std::string_view mime_type_for(std::string_view path);

}  // namespace tavrilo
