#include "main_window.hpp"

#include <cctype>
#include <cmath>
#include <limits>

namespace korth {

namespace {

std::int32_t to_logical(std::int64_t physical, double scale) {
  const double value = std::round(double(physical) / scale);
  constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  if (std::isnan(value)) return 0;
  return std::int32_t(value < lo ? lo : value > hi ? hi : value);
}

}  // namespace

LogicalSize main_window_size(const std::optional<weft::Monitor>& monitor) {
  if (!monitor) return {1920, 1080};
  return {to_logical(monitor->width_px, monitor->scale_factor), to_logical(monitor->height_px, monitor->scale_factor)};
}

std::optional<weft::Color> window_background(const std::optional<nlohmann::json>& stored) {
  if (!stored || !stored->is_string()) return std::nullopt;
  const auto& text = stored->get_ref<const std::string&>();
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint8_t channels[3];
  for (std::size_t i = 0; i < 3; ++i) {
    unsigned value = 0;
    for (char c : text.substr(1 + 2 * i, 2)) {
      const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower >= '0' && lower <= '9') value = value * 16 + unsigned(lower - '0');
      else if (lower >= 'a' && lower <= 'f') value = value * 16 + unsigned(lower - 'a' + 10);
      else return std::nullopt;
    }
    channels[i] = static_cast<std::uint8_t>(value);
  }
  return weft::Color{channels[0], channels[1], channels[2]};
}

std::string startup_script(bool updater_enabled, std::uint32_t port) {
  const std::string indent(22, ' ');
  // "?\?=" keeps the compiler from reading a trigraph; the text is "??=".
  return "\n" + indent + "window.__ZELVO__ ?\?= {};\n" +                                                 //
         indent + "window.__ZELVO__.updaterEnabled = " + (updater_enabled ? "true" : "false") + ";\n" +  //
         indent + "window.__ZELVO__.port = " + std::to_string(port) + ";\n" +                            //
         std::string(20, ' ');
}

}  // namespace korth
