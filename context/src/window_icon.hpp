// The default window icon's pixels, drawn at build time by korth-icongen.
#pragma once

#include <cstdint>

namespace korth {

inline constexpr std::uint32_t window_icon_size = 48;
extern const std::uint8_t window_icon_rgba[window_icon_size * window_icon_size * 4];

}  // namespace korth
