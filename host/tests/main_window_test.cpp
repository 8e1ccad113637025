/*
 * Checks the pure functions that prepare the main window: its size from the monitor, its
 * background from a stored page colour, and the script that runs before the page. None of them
 * needs a display, so the cases are plain tables and strings.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "main_window.hpp"

namespace {

// Physical pixels are divided by the scale factor, so 1920 / 1.25 = 1536 and 1080 / 1.25 = 864.
// With no monitor known, 1920 by 1080 is used.
TEST(MainWindow, SizeIsThePrimaryMonitorInLogicalUnits) {
  struct Case {
    std::optional<weft::Monitor> monitor;
    std::int32_t width, height;
  } cases[] = {
      {weft::Monitor{2560, 1440, 1.5}, 1707, 960},  // 1706.67 rounds up
      {weft::Monitor{1920, 1080, 1.25}, 1536, 864},
      {weft::Monitor{1920, 1080, 1.0}, 1920, 1080},
      {weft::Monitor{3, 5, 2.0}, 2, 3},  // halves round away from zero
      {std::nullopt, 1920, 1080},
  };
  for (const auto& c : cases) {
    auto size = korth::main_window_size(c.monitor);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
}

// Only a JSON string of "#" and six hex digits, in either case, gives a colour. A number with the
// right value or a CSS rgb() text gives none.
TEST(MainWindow, BackgroundIsTheColourThePageLeft) {
  using nlohmann::json;
  struct Case {
    std::optional<json> stored;
    std::optional<weft::Color> color;
  } cases[] = {
      {json("#131010"), weft::Color{0x13, 0x10, 0x10}},
      {json("#F8f7F7"), weft::Color{0xF8, 0xF7, 0xF7}},
      {std::nullopt, std::nullopt},
      {json("#13101"), std::nullopt},
      {json("131010"), std::nullopt},
      {json("#13101g"), std::nullopt},
      {json("rgb(19, 16, 16)"), std::nullopt},
      {json(0x131010), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(korth::window_background(c.stored), c.color) << (c.stored ? c.stored->dump() : "(none)");
}

TEST(MainWindow, StartupScriptBytes) {
  const std::string s22(22, ' ');
  // The escaped question mark keeps the compiler from reading the characters as a trigraph, which
  // would turn them into "#".
  EXPECT_EQ(korth::startup_script(true, 4096), "\n" + s22 + "window.__ZELVO__ ?\?= {};\n" + s22 +
                                                   "window.__ZELVO__.updaterEnabled = true;\n" + s22 +
                                                   "window.__ZELVO__.port = 4096;\n" + std::string(20, ' '));
  const std::string script = korth::startup_script(true, 4096);
  // The lines add up as 1 + (22 + 25) + (22 + 40) + (22 + 30) + 20 = 182, the last 20 being the
  // closing indent.
  EXPECT_EQ(script.size(), 182u);
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 4);
  EXPECT_NE(script.find(std::string("?") + "?= {};"), std::string::npos);
  EXPECT_NE(korth::startup_script(false, 8080).find("updaterEnabled = false;\n"), std::string::npos);
  EXPECT_NE(korth::startup_script(false, 8080).find("port = 8080;\n"), std::string::npos);
}

}  // namespace
