/*
 * Checks when sound may go through ALSA and which rank setting takes its sink out of use. Each
 * case of the first test lays out real files in its own temporary folder, so the machine's sound
 * devices play no part.
 */
#include <gtest/gtest.h>

#include "audio_output.hpp"
#include "test_folder.hpp"

namespace {

using weft::detail::alsa_can_play;
using weft::detail::AlsaPlaces;

TEST(AudioOutput, PlaysThroughAlsaOnlyWithAPlaybackDeviceOrAConfiguration) {
  struct Case {
    const char* name;
    std::vector<std::string> devices;
    bool config;
    bool can_play;
  } cases[] = {
      {"no sound folder at all", {}, false, false},
      {"timers and capture only", {"timer", "seq", "controlC0", "pcmC0D0c"}, false, false},
      {"a playback device", {"controlC0", "pcmC0D0c", "pcmC0D3p"}, false, true},
      {"no device, but a configuration", {}, true, true},
  };
  for (const auto& c : cases) {
    weft::test::TempFolder folder;
    for (const auto& device : c.devices) folder.write(std::filesystem::path("snd") / device, "");
    if (c.config) folder.write(".asoundrc", "pcm.!default pulse\n");
    // Without devices nothing has created "snd", so the path names a folder that does not exist.
    // Among the device names only pcmC0D3p, ending in "p", allows playback; pcmC0D0c is for
    // capture.
    const AlsaPlaces places{c.devices.empty() ? folder.path() / "missing" : folder.path() / "snd",
                            {folder.path() / ".asoundrc"}};
    EXPECT_EQ(alsa_can_play(places), c.can_play) << c.name;
  }
}

TEST(AudioOutput, TakesTheAlsaSinkOutOfUseAndLeavesTheUserTheLastWord) {
  EXPECT_EQ(weft::detail::ranks_without_alsa_sink(nullptr), "alsasink:NONE");
  EXPECT_EQ(weft::detail::ranks_without_alsa_sink(""), "alsasink:NONE");
  // The user's own setting is appended after ours, so it comes last in the list. Null and empty
  // add nothing, not even a comma.
  EXPECT_EQ(weft::detail::ranks_without_alsa_sink("alsasink:PRIMARY"), "alsasink:NONE,alsasink:PRIMARY");
}

}  // namespace
