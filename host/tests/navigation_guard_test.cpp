#include "navigation_guard.hpp"

#include <gtest/gtest.h>

namespace korth {
namespace {

using nlohmann::json;

TEST(WebUrl, OriginFollowsTheStandardSerialisation) {
  struct Case {
    const char* url;
    const char* origin;
  };
  const Case cases[] = {
      {"http://127.0.0.1:4096/a/b", "http://127.0.0.1:4096"},
      {"http://10.0.0.5:80/", "http://10.0.0.5"},
      {"HTTPS://Example.COM:443/x?y#z", "https://example.com"},
      {"http://[0:0::1]:4096/", "http://[::1]:4096"},
      {"mailto:x", "mailto://"},
  };
  for (const auto& c : cases) {
    auto url = parse_web_url(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(url->origin(), c.origin);
  }
}

TEST(NavigationGuard, KeepsOwnContentLocalHostsAndListedServers) {
  struct Case {
    const char* url;
    std::optional<json> server;  // store value under "server"; none: no store file
    bool allowed;
    bool store_read;
  };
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
      {"http://10.0.0.5:4096/", json("{\"list\":[\"http://10.0.0.5:4096\"]}"), false, true},  // a JSON text, not an object
      {"http://10.0.0.5:4096/", json{{"list", "http://10.0.0.5:4096"}}, false, true},
      {"https://example.com/docs", std::nullopt, false, true},
      {"mailto:someone@example.com", std::nullopt, true, true},
      {"about:blank", std::nullopt, true, true},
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
    const bool web = std::string_view(c.url).starts_with("http");
    EXPECT_EQ(opened, (web && !c.allowed) ? std::vector<std::string>{c.url} : std::vector<std::string>{}) << c.url;
  }
}

}  // namespace
}  // namespace korth
