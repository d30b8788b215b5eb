/*
 * Pins down which addresses the window itself may load, which ones go to the opener, and how the
 * URL parser splits scheme and host. The two permission checks are tested apart because they
 * accept different schemes: the application's own address may be navigated to but is refused by
 * the opener.
 */
#include "app/navigation.h"

#include <gtest/gtest.h>

namespace tavrilo {
namespace {

TEST(Navigation, OnlyTheApplicationsOwnSchemeOnLocalhost) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"tavrilo://localhost/index.html", true},
      {"tavrilo://localhost/", true},
      {"tavrilo://localhost", true},
      {"tavrilo://localhost:8080/cases/5?tab=x#top", true},  // port, path, query, fragment ignored
      {"tavrilo://user:pw@localhost/x", true},                // user information ignored
      {"TAVRILO://LOCALHOST/x", true},                        // as a parser normalises it
      {"tavrilo://example.com/index.html", false},
      {"tavrilo://localhost.evil.com/", false},
      {"tavrilo://evil.com@localhost/", true},  // the host is what follows the '@'
      {"tavrilo://localhost@evil.com/", false},
      {"tavrilo:/index.html", false},  // no host
      {"tavrilo:index.html", false},
      // The web schemes on *.localhost are where another platform serves the page;
      // here a local web server would answer them, so they are refused.
      {"http://tavrilo.localhost/", false},
      {"https://tavrilo.localhost/index.html", false},
      {"http://localhost/", false},
      {"https://localhost:1420/", false},
      {"http://127.0.0.1:8000/", false},
      {"https://example.com/", false},
      {"file:///etc/passwd", false},
      {"file://localhost/etc/passwd", false},
      {"data:text/html,<script>1</script>", false},
      {"about:blank", false},
      {"javascript:alert(1)", false},
      {"blob:tavrilo://localhost/1234", false},
      {"", false},
      {"://localhost/", false},
      {"localhost/index.html", false},
      {"1tavrilo://localhost/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_navigation(c.url), c.allowed) << c.url;
}

TEST(Navigation, ParsesSchemeAndHost) {
  // Scheme and host come out in lower case, with "User@" and ":443" left out of the host.
  auto p = parse_url("HTTPS://User@Example.COM:443/a");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->scheme, "https");
  EXPECT_EQ(p->host, "example.com");
  // The brackets stay in the host, and the colons inside them are not taken for the start of a
  // port.
  auto v6 = parse_url("http://[::1]:80/");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "[::1]");
  // Without "//" there is no host, so the '@' in a mail address does not produce one; parsing
  // still succeeds with an empty host.
  auto mail = parse_url("mailto:someone@example.com");
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->scheme, "mailto");
  EXPECT_EQ(mail->host, "");
  // An unclosed bracket or a missing scheme gives no result at all, unlike the empty host above.
  EXPECT_FALSE(parse_url("http://[::1/"));
  EXPECT_FALSE(parse_url("no scheme here"));
}

TEST(Navigation, OnlyWebMailAndTelephoneLinksGoToTheOpener) {
  EXPECT_TRUE(is_opener_url("https://example.com/page"));
  EXPECT_TRUE(is_opener_url("http://example.com"));
  EXPECT_TRUE(is_opener_url("mailto:office@example.com"));
  EXPECT_TRUE(is_opener_url("tel:+20123456789"));
  // A web link needs more than its scheme: without "//" and a host it is refused, whereas mailto
  // and tel links pass without either.
  EXPECT_FALSE(is_opener_url("http:relative"));
  EXPECT_FALSE(is_opener_url("file:///home/user/secret.pdf"));
  EXPECT_FALSE(is_opener_url("ftp://example.com/"));
  EXPECT_FALSE(is_opener_url("tavrilo://localhost/index.html"));
  EXPECT_FALSE(is_opener_url("javascript:alert(1)"));
  EXPECT_FALSE(is_opener_url("data:text/plain,x"));
  EXPECT_FALSE(is_opener_url("smb://server/share"));
}

}  // namespace
}  // namespace tavrilo
