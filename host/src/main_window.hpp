// Window "main": its size and its start-up script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "weft/window.hpp"

namespace korth {

struct LogicalSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The primary monitor's size in logical units (physical pixels divided by the scale factor,
// rounded half away from zero), or 1920 x 1080 when no monitor is known.
LogicalSize main_window_size(const std::optional<weft::Monitor>& monitor);

// Hands the page its start-up values in window.__ZELVO__, keeping an object the page already has.
std::string startup_script(bool updater_enabled, std::uint32_t port);

}  // namespace korth
