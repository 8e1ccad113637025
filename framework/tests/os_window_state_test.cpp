/*
 * Checks the facts reported about the system and the file that keeps window states between runs.
 * The parsers take their input as arguments, so locale and release cases do not depend on the
 * machine, while the window states go through a real file in a temporary folder.
 */
#include <gtest/gtest.h>

#include "services/os_info.hpp"
#include "services/window_state.hpp"
#include "test_folder.hpp"

namespace weft::services {
namespace {

TEST(OsInfo, FixedValuesOnLinux) {
  auto info = current_os_info();
  EXPECT_EQ(info.os_type, "linux");
  EXPECT_EQ(info.family, "unix");
  EXPECT_EQ(info.exe_extension, "");
  EXPECT_FALSE(info.arch.empty());
  EXPECT_FALSE(info.version.empty());
}

TEST(OsInfo, LocaleFromEnvironment) {
  using Env = std::map<std::string, std::string>;
  // LC_ALL wins over LANG, and an empty LC_MESSAGES is passed over as if unset. The codeset and
  // the modifier are cut off and the underscore becomes a hyphen, so "de_DE@euro" gives "de-DE". C
  // and POSIX name no language and give no value.
  struct Case {
    Env env;
    std::optional<std::string> locale;
  } cases[] = {
      {{{"LANG", "vi_VN.UTF-8"}}, "vi-VN"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "de_DE@euro"}}, "de-DE"},
      {{{"LANG", "fr_FR"}, {"LC_MESSAGES", ""}}, "fr-FR"},
      {{{"LANG", "C.UTF-8"}}, std::nullopt},
      {{{"LC_ALL", "POSIX"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(locale_from_environment(c.env), c.locale);
  EXPECT_EQ(os_release_version("NAME=\"Debian\"\nVERSION_ID=\"12\"\n"), "12");
  EXPECT_EQ(os_release_version("NAME=Arch\n"), std::nullopt);
}

TEST(WindowState, RoundTripsAndIgnoresDamage) {
  test::TempFolder dir;
  auto file = dir.path() / "config" / kWindowStateFile;
  EXPECT_TRUE(load_window_states(file).empty()) << "no file yet";
  WindowStates states{{"main", {10, 20, 1280, 800, true, false}}};
  // Nothing in the test creates the config folder first, so saving has to work when it is not
  // there yet.
  ASSERT_TRUE(save_window_states(file, states).ok());
  EXPECT_EQ(load_window_states(file), states);
  dir.write("config/.window-state.json", "{\"main\": 3, \"other\": {\"width\": 900, \"height\": 700}}");
  // Damage costs only the entry it is in: "main" holds a number and is dropped, while "other" is
  // read although it gives nothing but its size.
  auto damaged = load_window_states(file);
  EXPECT_EQ(damaged.count("main"), 0u);
  EXPECT_EQ(damaged.at("other").width, 900);
  dir.write("config/.window-state.json", "garbage");
  EXPECT_TRUE(load_window_states(file).empty());
  // One side that is too small is enough for a refusal: 50 fails even beside 800.
  EXPECT_FALSE(usable_geometry({0, 0, 50, 800, false, false}));
  EXPECT_TRUE(usable_geometry({0, 0, 800, 600, false, false}));
}

}  // namespace
}  // namespace weft::services
