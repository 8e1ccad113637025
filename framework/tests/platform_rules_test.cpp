/*
 * Checks small rules the app follows on its platform: language tags, zoom steps, which URLs are
 * its own, the script that delivers an event, command-line switches and the user's folders. Most
 * are plain functions tested with tables of input and result. The folder test differs: it changes
 * the process's environment around each case and puts it back afterwards.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "preferred_languages.hpp"
#include "process_args.hpp"
#include "weft/testing.hpp"
#include "weft/window.hpp"
#include "zoom.hpp"

namespace {

TEST(PreferredLanguages, LocaleNamesBecomeLanguageTags) {
  using V = std::vector<std::string>;
  // The codeset and the modifier are cut off, the underscore becomes a hyphen, and C and POSIX are
  // left out. Repeats then keep only their first place: "vi_VN.UTF-8" and "vi_VN" both give
  // "vi-VN", so five names become two tags.
  struct Case {
    V names;
    V tags;
  } cases[] = {
      {{"vi_VN.UTF-8", "vi_VN", "vi.UTF-8", "vi", "C"}, {"vi-VN", "vi"}},
      {{"en_US.utf8", "en_US", "en", "C"}, {"en-US", "en"}},
      {{"sr_RS@latin", "sr_RS", "sr", "POSIX"}, {"sr-RS", "sr"}},
      {{"C"}, {}},
      {{"de", "de"}, {"de"}},
  };
  for (const auto& c : cases) EXPECT_EQ(weft::detail::preferred_languages(c.names), c.tags);
}

TEST(Zoom, StepsStayWholeAndWithinBounds) {
  using weft::detail::next_zoom_level;
  using weft::detail::ZoomStep;
  double level = 1.0;
  for (int i = 0; i < 3; ++i) level = next_zoom_level(level, ZoomStep::In);
  for (int i = 0; i < 3; ++i) level = next_zoom_level(level, ZoomStep::Out);
  // Three steps in and three out must end where they began. Rounding errors that built up from
  // step to step would show here.
  EXPECT_DOUBLE_EQ(level, 1.0);
  EXPECT_DOUBLE_EQ(next_zoom_level(2.7, ZoomStep::Reset), 1.0);
  // At either bound a further step outwards changes nothing: 0.3 stays the smallest level and 5.0
  // the largest.
  EXPECT_DOUBLE_EQ(next_zoom_level(0.3, ZoomStep::Out), 0.3);
  EXPECT_DOUBLE_EQ(next_zoom_level(5.0, ZoomStep::In), 5.0);
}

TEST(OwnContent, OnlyTheOwnSchemeAndHostCount) {
  EXPECT_EQ(weft::own_content_url("/"), "korth://localhost/");
  EXPECT_EQ(weft::own_content_url("index.html"), "korth://localhost/index.html");
  struct Case {
    const char* url;
    bool own;
  } cases[] = {
      {"korth://localhost/", true},
      {"korth://localhost", true},
      {"korth://localhost/session/abc?x=1#y", true},
      {"korth://localhost?x", true},
      {"korth://localhost.evil.example/", false},
      {"korth://localhost:8080/", false},
      {"korth://other/", false},
      {"http://localhost/", false},
      {"http://127.0.0.1:4096/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(weft::is_own_content_url(c.url), c.own) << c.url;
}

TEST(Events, TheDeliveryScriptIsPlainAsciiWhateverThePayload) {
  const auto script = weft::event_script("deep-link-cli", "zelvo://open?x=\u00e9\u2028</script>");
  EXPECT_EQ(script,
            "(function(){var w=window.__WEFT__;if(w&&w.event&&w.event._dispatch)w.event._dispatch("
            "\"deep-link-cli\",\"zelvo://open?x=\\u00e9\\u2028</script>\");})();");
}

TEST(ProcessArguments, TheAutomationSwitchIsMatchedExactly) {
  using weft::detail::has_switch;
  EXPECT_TRUE(has_switch({"korth", "--automation"}, "--automation"));
  EXPECT_FALSE(has_switch({"--automation"}, "--automation"));  // the program's own path is no switch
  // Neither a longer argument that begins with the switch nor one with a single hyphen counts as a
  // match.
  EXPECT_FALSE(has_switch({"korth", "--automation=1", "-automation"}, "--automation"));
  EXPECT_FALSE(weft::detail::process_arguments().empty());
}

// Sets (or with nullopt unsets) a variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string, because the pointer from getenv may no longer hold
    // once setenv changes the same variable.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  // A variable that was unset is unset again rather than set to an empty text, since the folder
  // rules tell the two apart for HOME.
  ~ScopedVariable() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the uses here pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// The answers GLib gives: a variable that is set and not empty counts even when relative; an empty
// HOME counts too; only an unset HOME falls back to the user database.
TEST(UserFolders, FollowTheXdgVariablesAsGlibReadsThem) {
  using std::nullopt;
  const std::string passwd_home = getpwuid(getuid())->pw_dir;
  // In this table nullopt means unset and "" means set but empty. For the XDG variables both lead
  // to the default below HOME. For HOME they differ: empty gives the relative ".config", while
  // unset takes the home from the user database.
  struct Case {
    std::optional<std::string> home, data, config, cache;
    std::string want_data, want_config, want_cache;
  } cases[] = {
      {"/home/an", nullopt, nullopt, nullopt, "/home/an/.local/share", "/home/an/.config", "/home/an/.cache"},
      {"/home/an", "/x/data", "/x/config", "/x/cache", "/x/data", "/x/config", "/x/cache"},
      {"/home/an", "", "", "", "/home/an/.local/share", "/home/an/.config", "/home/an/.cache"},
      {"/home/an", "rel/data", "./config", "cache", "rel/data", "./config", "cache"},
      {"", nullopt, nullopt, nullopt, ".local/share", ".config", ".cache"},
      {nullopt, nullopt, "/x/config", nullopt, passwd_home + "/.local/share", "/x/config", passwd_home + "/.cache"},
  };
  weft::AppContext context;
  context.config.identifier = "org.example.app";
  // The app is built once, before any variable changes, so the cases pass only if the folders are
  // worked out at each call and not stored at the start.
  auto app = weft::testing::headless_app(std::move(context), {}, {});
  for (const auto& c : cases) {
    // These four live for one turn of the loop, so every case starts from the real environment and
    // none sees the values of the one before.
    ScopedVariable home("HOME", c.home), data("XDG_DATA_HOME", c.data), config("XDG_CONFIG_HOME", c.config),
        cache("XDG_CACHE_HOME", c.cache);
    EXPECT_EQ(app.app_data_dir(), c.want_data + "/org.example.app") << c.want_data;
    // The local data folder is the same as the data folder here, so there is no separate column
    // for it in the table.
    EXPECT_EQ(app.app_local_data_dir(), app.app_data_dir());
    EXPECT_EQ(app.app_config_dir(), c.want_config + "/org.example.app") << c.want_config;
    EXPECT_EQ(app.app_cache_dir(), c.want_cache + "/org.example.app") << c.want_cache;
  }
}

}  // namespace
