/*
 * Checks how request paths resolve against a small made-up asset table, and the exact policy text
 * built from script hashes. Both tests share the constants below, so no real page build is needed.
 */
#include "app/embedded_assets.h"

#include <gtest/gtest.h>

#include "config/app_config.h"

namespace tavrilo {
namespace {

// One byte is enough, since the tests compare paths, types and the page flag but not content.
const unsigned char kBytes[] = {'x'};
const EmbeddedAsset kFiles[] = {
    {"/index.html", kBytes, 1},       {"/assets/index-AbC1.js", kBytes, 1}, {"/assets/style-9z.css", kBytes, 1},
    {"/fonts/cairo-arabic.woff2", kBytes, 1}, {"/logo.png", kBytes, 1},
};
const std::string_view kHashes[] = {"'sha256-abc='"};
const EmbeddedAssets kAssets{kFiles, kHashes};

// A path without a file extension, such as "/settings/privacy/", gets the page so that its router
// can handle it, while a missing "/favicon.ico" gets nothing. "/ASSETS/index-AbC1.js" shows that
// lookup is case-sensitive.
TEST(EmbeddedAssets, ServesFilesWithTheirTypesAndThePageForRoutes) {
  struct Case {
    const char* path;
    const char* served;  // nullptr: 404
    const char* mime;
  };
  const Case cases[] = {
      {"/index.html", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/cases/7f1c0f1e-6f0a-4c55-9b3e-1d2d3c4b5a69", "/index.html", "text/html"},
      {"/settings/privacy/", "/index.html", "text/html"},
      {"/assets/index-AbC1.js", "/assets/index-AbC1.js", "text/javascript"},
      {"/assets/style-9z.css", "/assets/style-9z.css", "text/css"},
      {"/fonts/cairo-arabic.woff2", "/fonts/cairo-arabic.woff2", "font/woff2"},
      {"/logo.png", "/logo.png", "image/png"},
      {"/assets/missing-1.js", nullptr, nullptr},
      {"/favicon.ico", nullptr, nullptr},
      {"/ASSETS/index-AbC1.js", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    AssetResponse r = resolve_asset(kAssets, c.path);
    if (c.served == nullptr) {
      EXPECT_EQ(r.asset, nullptr) << c.path;
      continue;
    }
    ASSERT_NE(r.asset, nullptr) << c.path;
    EXPECT_EQ(r.asset->path, c.served) << c.path;
    EXPECT_EQ(r.mime, c.mime) << c.path;
    // The string_view makes this compare text; two char pointers would compare addresses.
    EXPECT_EQ(r.is_page, std::string_view(c.served) == "/index.html") << c.path;
  }
}

TEST(EmbeddedAssets, PolicyHasTheFixedDirectivesAndTheScriptHashes) {
  // The whole string is compared, so directive order and spacing count too. The hash keeps its own
  // quotes and follows 'self' in script-src.
  EXPECT_EQ(config::content_security_policy(kHashes),
            "default-src 'self'; img-src 'self' asset: data:; style-src 'self' 'unsafe-inline'; font-src 'self'; "
            "connect-src 'self'; object-src 'none'; frame-src 'none'; script-src 'self' 'sha256-abc='");
}

}  // namespace
}  // namespace tavrilo
