/*
 * Converts window geometries to and from one JSON object keyed by window label, and screens a
 * saved size before it is used again.
 */
#include "window_state.hpp"

#include <nlohmann/json.hpp>

#include "atomic_file.hpp"

namespace weft::services {

WindowStates load_window_states(const std::filesystem::path& file) {
  auto text = read_whole_file(file);
  WindowStates states;
  if (!text || !text.value()) return states;
  // The last argument turns exceptions off: broken JSON gives a discarded value, which the object
  // test below turns into no states.
  auto json = nlohmann::json::parse(*text.value(), nullptr, false);
  if (!json.is_object()) return states;
  for (const auto& [label, g] : json.items()) {
    // One odd entry does not cost the others. Absent fields become 0 or false, so an entry with
    // only "x" gets width 0, which usable_geometry refuses.
    if (!g.is_object()) continue;
    WindowGeometry w;
    w.x = g.value("x", 0);
    w.y = g.value("y", 0);
    w.width = g.value("width", 0);
    w.height = g.value("height", 0);
    w.maximized = g.value("maximized", false);
    w.fullscreen = g.value("fullscreen", false);
    states[label] = w;
  }
  return states;
}

Result<void> save_window_states(const std::filesystem::path& file, const WindowStates& states) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [label, w] : states)
    json[label] = {{"x", w.x},
                   {"y", w.y},
                   {"width", w.width},
                   {"height", w.height},
                   {"maximized", w.maximized},
                   {"fullscreen", w.fullscreen}};
  if (auto written = write_file_atomically(file, json.dump(2), 0644); !written)
    return Error{"The window size and position could not be saved (" + written.error().message + ")."};
  return {};
}

std::optional<WindowGeometry> usable_geometry(const WindowGeometry& saved) {
  constexpr std::int32_t kMinimum = 200;
  // One short side rejects the whole record, position and flags included: 800 x 150 gives nullopt,
  // 200 x 200 passes.
  if (saved.width < kMinimum || saved.height < kMinimum) return std::nullopt;
  return saved;
}

}  // namespace weft::services
