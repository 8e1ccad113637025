#include <gtest/gtest.h>

#include "preferred_languages.hpp"
#include "process_args.hpp"
#include "weft/window.hpp"
#include "zoom.hpp"

namespace {

TEST(PreferredLanguages, LocaleNamesBecomeLanguageTags) {
  using V = std::vector<std::string>;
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
  EXPECT_DOUBLE_EQ(level, 1.0);
  EXPECT_DOUBLE_EQ(next_zoom_level(2.7, ZoomStep::Reset), 1.0);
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
  EXPECT_FALSE(has_switch({"korth", "--automation=1", "-automation"}, "--automation"));
  EXPECT_FALSE(weft::detail::process_arguments().empty());
}

}  // namespace
