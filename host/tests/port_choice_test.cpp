/*
 * Checks how the port is chosen: the override text is parsed strictly, and zero or no usable value
 * leads to a free port found by the system.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "port_choice.hpp"

namespace {

// An optional plus sign and any number of leading zeros are accepted, then the value must fit 16
// bits. Blanks are not trimmed. Zero parses as a valid number here; choose_port is what treats it
// as no choice.
TEST(PortChoice, AcceptedFormsOfZelvoPort) {
  struct Case {
    std::optional<std::string_view> value;
    std::optional<std::uint16_t> port;
  } cases[] = {
      {"4096", 4096},
      {"+4096", 4096},
      {"08080", 8080},
      {"65535", 65535},
      {"0", 0},
      {"0000000000000000000004096", 4096},
      {std::nullopt, std::nullopt},
      {"65536", std::nullopt},
      {"-1", std::nullopt},
      {" 4096", std::nullopt},
      {"4096 ", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"++1", std::nullopt},
      {"abc", std::nullopt},
      {"40 96", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(korth::parse_port_override(c.value), c.port) << (c.value ? *c.value : "<unset>");
  }
}

// Tries a plain bind on loopback, without address reuse, so it fails while another socket still
// listens on the port.
bool can_bind(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// The first two values parse to zero and the other three to nothing, and both groups must end with
// a usable port. The probe must have let go of it, or the server could not bind it.
TEST(PortChoice, ZeroAndRejectedValuesGetAFreePortWhoseListenerIsClosed) {
  EXPECT_EQ(korth::choose_port("4096"), 4096u);
  EXPECT_EQ(korth::choose_port("+4096"), 4096u);
  for (std::optional<std::string_view> value :
       {std::optional<std::string_view>("0"), std::optional<std::string_view>("00"),
        std::optional<std::string_view>(" 4096"), std::optional<std::string_view>(),
        std::optional<std::string_view>("abc")}) {
    const auto port = korth::choose_port(value);
    EXPECT_NE(port, 0u);
    EXPECT_TRUE(can_bind(std::uint16_t(port))) << "the listener that found port " << port << " is still open";
  }
}

}  // namespace
