/*
 * Checks how a URL is reduced to an origin and how the guard uses that origin to keep a navigation
 * in the window, refuse it or pass it to the browser. The parser has to agree with the web engine:
 * a URL the two read differently would be judged by a host other than the one it opens. The guard
 * gets its store reader and its browser opener as functions, so the cases can see whether either
 * was called.
 */
#include "navigation_guard.hpp"

#include <gtest/gtest.h>

namespace korth {
namespace {

using nlohmann::json;

// Compares origins only, so path, query, fragment and user info have to be gone and the host has
// to be in its normal form.
TEST(WebUrl, ReadsUrlsAsTheWebEngineDoes) {
  struct Case {
    const char* url;
    std::optional<std::string> origin;  // none: the engine's parser fails too
  };
  const Case cases[] = {
      {"http://127.0.0.1:4096/a/b", "http://127.0.0.1:4096"},
      {"http://10.0.0.5:80/", "http://10.0.0.5"},
      {"HTTPS://Example.COM:443/x?y#z", "https://example.com"},
      {"http://[0:0::1]:4096/", "http://[::1]:4096"},
      {"http://[::FFFF:1.2.3.4]/", "http://[::ffff:102:304]"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]"},
      {"mailto:x", "mailto://"},
      // What a strict RFC 3986 reading refuses and the engine follows.
      {"https://x/search?q=a|b", "https://x"},
      {"https://x/?f={x}", "https://x"},
      {"https://x/a^b[1]", "https://x"},
      {"https://x/100%", "https://x"},
      {"https://x/a b#c d", "https://x"},
      {" \thttps://x/\n ", "https://x"},
      {"http://user:p@ss@x:8080/", "http://x:8080"},
      // Hosts as the engine normalises them.
      {"http://0x7f.1:4096/", "http://127.0.0.1:4096"},
      {"http://2130706433/", "http://127.0.0.1"},
      {"http://%6Cocalhost/", "http://localhost"},
      {"http:\\\\LOCALHOST\\x", "http://localhost"},
      {"http:localhost:9/", "http://localhost:9"},
      {"korth://LocalHost/x", "korth://LocalHost"},
      {"file:///etc/hosts", "file://"},
      {"file://localhost/etc/hosts", "file://"},
      {"tel:+84901234567", "tel://"},
      {"data:text/html,<b>x</b>", "data://"},
      // Failures.
      {"", std::nullopt},
      {"/relative", std::nullopt},
      {"1http://x/", std::nullopt},
      {"http://exa mple.com/", std::nullopt},
      {"http://x^y/", std::nullopt},
      {"http://x:65536/", std::nullopt},
      {"http://x:8o/", std::nullopt},
      {"http:///", std::nullopt},
      {"http://u@/", std::nullopt},
      {"http://256.0.0.1/", std::nullopt},
      {"http://[::1/", std::nullopt},
      {"http://[::1%25eth0]/", std::nullopt},
      {"http://h\xc3\xa9.example/", std::nullopt},
  };
  for (const auto& c : cases) {
    auto url = parse_web_url(c.url);
    EXPECT_EQ(url ? std::optional(url->origin()) : std::nullopt, c.origin) << c.url;
  }
}

// The store_read column pins the order of decisions. Own content and local hosts pass before the
// store is touched, and a URL that does not parse is refused before it too. All other URLs cause a
// read, even mailto: and file: links, which pass whatever the list holds. The IPv6 loopback is not
// among the local hosts and passes only when listed.
TEST(NavigationGuard, KeepsOwnContentLocalHostsAndListedServers) {
  struct Case {
    const char* url;
    std::optional<json> server;  // store value under "server"; none: no store file
    bool allowed;
    bool store_read;
  };
  // The number and the text that is no URL must be skipped without spoiling the entries after
  // them. The last entry names port 80, so it has to match a URL that leaves the port out.
  const json list = {{"list", {42, "not a url", "http://10.0.0.5:4096", "http://10.0.0.6:80"}}};
  const Case cases[] = {
      {"http://localhost:4096/x", list, true, false},
      {"http://127.0.0.1:1/", list, true, false},
      {"korth://localhost/index.html", std::nullopt, true, false},
      {"https://localhost:9/", std::nullopt, true, false},  // the own content host on any scheme and port
      {"http://[::1]:4096/", std::nullopt, false, true},
      {"http://[::1]:4096/", json{{"list", {"http://[::1]:4096"}}}, true, true},
      {"http://10.0.0.5:4096/a/b", list, true, true},
      {"http://10.0.0.5:4097/", list, false, true},
      {"http://10.0.0.6/", list, true, true},  // default port on both sides
      {"http://10.0.0.5:4096/", json("{\"list\":[\"http://10.0.0.5:4096\"]}"), false,
       true},  // a JSON text, not an object
      {"http://10.0.0.5:4096/", json{{"list", "http://10.0.0.5:4096"}}, false, true},
      {"https://example.com/docs", std::nullopt, false, true},
      {"mailto:someone@example.com", std::nullopt, true, true},
      {"about:blank", std::nullopt, true, true},
      {"tel:+84901234567", std::nullopt, true, true},
      {"file:///home/u/a.txt", std::nullopt, true, true},
      {"data:text/plain,a|b", std::nullopt, true, true},
      // Web links a strict reading dropped: they go to the browser, whole.
      {"https://x/search?q=a|b", std::nullopt, false, true},
      {"https://x/?f={x}", std::nullopt, false, true},
      {"https://x/a^b[1]", std::nullopt, false, true},
      {"https://x/100%", std::nullopt, false, true},
      {"http://localhost:4096/a^b|c?d={e}", std::nullopt, true, false},
      {"http://0x7f.0.0.1:4096/", std::nullopt, true, false},
      // A URL no engine would follow is neither kept nor handed on.
      {"http://exa mple.com/", std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    bool store_read = false;
    std::vector<std::string> opened;
    NavigationGuard guard{{"korth", "localhost"},
                          [&] {
                            store_read = true;
                            return c.server;
                          },
                          [&](const std::string& url) { opened.push_back(url); }};
    EXPECT_EQ(guard(c.url), c.allowed) << c.url;
    EXPECT_EQ(store_read, c.store_read) << c.url;
    // The prefix covers https as well. The parse is needed because a broken http URL is refused
    // yet must not reach the browser.
    const bool web = std::string_view(c.url).starts_with("http") && parse_web_url(c.url);
    // The opener has to receive the URL as it was written, not a normalised form, or a query such
    // as a|b could reach the browser changed.
    EXPECT_EQ(opened, (web && !c.allowed) ? std::vector<std::string>{c.url} : std::vector<std::string>{}) << c.url;
  }
}

}  // namespace
}  // namespace korth
