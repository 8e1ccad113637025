#include <glib.h>

#include "audio_output.hpp"
#include "backend.hpp"

namespace weft::detail {

void keep_audio_quiet_without_sound_card() {
  // Without a device the media player's ALSA and OpenAL sinks fail aloud on the terminal for every
  // sound; with them out of use it plays into the next sink (or a silent one) and says nothing.
  // Decided before the first web process starts, which inherits the environment.
  if (alsa_can_play(system_alsa_places())) return;
  g_setenv("GST_PLUGIN_FEATURE_RANK", ranks_without_alsa_sinks(g_getenv("GST_PLUGIN_FEATURE_RANK")).c_str(), TRUE);
}

}  // namespace weft::detail
