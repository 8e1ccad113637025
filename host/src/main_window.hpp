// Window "main": its size and its start-up script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "weft/window.hpp"

namespace korth {

struct LogicalSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The primary monitor's size in logical units (physical pixels divided by the scale factor,
// rounded half away from zero), or 1920 x 1080 when no monitor is known.
LogicalSize main_window_size(const std::optional<weft::Monitor>& monitor);

// The store file where the page leaves the colour it paints its background with, and the key.
inline constexpr const char* kWindowLookStore = "window-look.dat";
inline constexpr const char* kWindowBackgroundKey = "background";

// The window's colour before the page paints: the one the page left ("#rrggbb"), so a dark page does
// not open on a white window. None for anything else.
std::optional<weft::Color> window_background(const std::optional<nlohmann::json>& stored);

// Hands the page its start-up values in window.__ZELVO__, keeping an object the page already has.
std::string startup_script(bool updater_enabled, std::uint32_t port);

}  // namespace korth
