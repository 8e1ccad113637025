// Window geometry kept across runs in one JSON file in the config folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "weft/result.hpp"

namespace weft::services {

inline constexpr const char* kWindowStateFile = ".window-state.json";

struct WindowGeometry {
  std::int32_t x = 0, y = 0;
  std::int32_t width = 0, height = 0;  // logical pixels
  bool maximized = false;
  bool fullscreen = false;
  bool operator==(const WindowGeometry&) const = default;
};

using WindowStates = std::map<std::string, WindowGeometry>;  // by window label

// A missing or damaged file yields no states: the windows open at their built-in size.
WindowStates load_window_states(const std::filesystem::path& file);
Result<void> save_window_states(const std::filesystem::path& file, const WindowStates& states);

// Keeps a restored window usable: a saved size below the minimum is ignored.
std::optional<WindowGeometry> usable_geometry(const WindowGeometry& saved);

}  // namespace weft::services
