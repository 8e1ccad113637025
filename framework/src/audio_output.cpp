/*
 * Decides whether ALSA could produce sound from two signs, a configuration file or a playback
 * device node, and builds the GStreamer rank list that turns its ALSA sink off. The places to look
 * are passed in as data, so the check itself reads no environment variables.
 */
#include "audio_output.hpp"

#include <cstdlib>
#include <sstream>

namespace weft::detail {

AlsaPlaces system_alsa_places() {
  AlsaPlaces places{"/dev/snd", {"/etc/asound.conf"}};
  if (const char* home = std::getenv("HOME"); home && *home)
    places.config_files.emplace_back(std::filesystem::path(home) / ".asoundrc");
  // A colon-separated list: "/a::/b" adds /a and /b, and the empty item is skipped.
  if (const char* list = std::getenv("ALSA_CONFIG_PATH"); list && *list) {
    std::istringstream paths(list);
    for (std::string path; std::getline(paths, path, ':');)
      if (!path.empty()) places.config_files.emplace_back(path);
  }
  return places;
}

bool alsa_can_play(const AlsaPlaces& places) {
  std::error_code ec;
  for (const auto& file : places.config_files)
    if (std::filesystem::exists(file, ec)) return true;
  // Playback devices are named pcmC<card>D<device>p; capture devices end in c.
  for (std::filesystem::directory_iterator it(places.device_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("pcmC") && name.ends_with('p')) return true;
  }
  // Also reached when the device folder is missing or unreadable.
  return false;
}

std::string ranks_without_alsa_sink(const char* existing) {
  // Later entries win in GStreamer's list, so the user's own come last.
  std::string ranks = "alsasink:NONE";
  if (existing && *existing) ranks += std::string(",") + existing;
  return ranks;
}

}  // namespace weft::detail
