// Whether the machine can play sound through ALSA, and the GStreamer setting that keeps the web
// engine's media player away from ALSA where it cannot (OpenAL, another of its sinks, is kept off
// ALSA by its own setting). On a machine without a sound card, ALSA and
// OpenAL print their failures straight onto the terminal that started the app, nine lines for every
// sound, although nothing could be heard anyway.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace weft::detail {

struct AlsaPlaces {
  // Where the kernel puts the sound devices (/dev/snd).
  std::filesystem::path device_dir;
  // ALSA configuration files; one that exists may send sound somewhere other than a local card.
  std::vector<std::filesystem::path> config_files;
};

// The places of this machine and user.
AlsaPlaces system_alsa_places();

// A playback device exists, or a configuration that may lead to one.
bool alsa_can_play(const AlsaPlaces& places);

// GStreamer's feature ranks with its ALSA sink out of use; `existing`, the user's own value, keeps
// the last word.
std::string ranks_without_alsa_sink(const char* existing);

}  // namespace weft::detail
