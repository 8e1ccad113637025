#include "services/url_opening.hpp"

#include <gtest/gtest.h>

namespace weft::services {
namespace {

// What the page may hand to the desktop's handlers: anything else could start a program.
TEST(OutsideLinks, OnlyWebMailAndPhoneLinks) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.com/a?b", true},
      {"HTTP://example.com", true},
      {"mailto:someone@example.com", true},
      {"tel:+84123456789", true},
      {"file:///usr/bin/xterm", false},
      {"/usr/bin/xterm", false},
      {"ftp://example.com/f", false},
      {"javascript:alert(1)", false},
      {"zelvo://auth/callback", false},
      {"http:/relative", false},
      {"https://", false},
      {"mailto:", false},
      {"", false},
      // A handler could read what follows a space or a line break as another argument or link.
      {"https://example.com/a b", false},
      {"https://example.com/\n--help", false},
      {"https://example.com/\t", false},
      {"mailto:a@example.com\r\nBcc: b@example.com", false},
      {"https://example.com/\x7f", false},
      {"https://example.com/a%20b", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_outside_link(c.url), c.allowed) << c.url;
  EXPECT_FALSE(is_outside_link(std::string("https://example.com/\0x", 22)));
}

}  // namespace
}  // namespace weft::services
