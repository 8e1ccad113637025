#include <glib.h>

#include "audio_output.hpp"
#include "backend.hpp"

namespace weft::detail {

void keep_audio_quiet_without_sound_card() {
  // Without a device the media player's ALSA sink, and the ALSA backend of its OpenAL sink, fail
  // aloud on the terminal for every sound; without them the player goes on to its other sinks as
  // before and says nothing. Decided before the first web process starts, which inherits the
  // environment; a user's own OpenAL choice stays.
  if (alsa_can_play(system_alsa_places())) return;
  g_setenv("GST_PLUGIN_FEATURE_RANK", ranks_without_alsa_sink(g_getenv("GST_PLUGIN_FEATURE_RANK")).c_str(), TRUE);
  g_setenv("ALSOFT_DRIVERS", "-alsa", FALSE);
}

}  // namespace weft::detail
