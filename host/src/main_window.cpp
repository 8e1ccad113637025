#include "main_window.hpp"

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

std::string startup_script(bool updater_enabled, std::uint32_t port) {
  const std::string indent(22, ' ');
  // "?\?=" keeps the compiler from reading a trigraph; the text is "??=".
  return "\n" + indent + "window.__ZELVO__ ?\?= {};\n" +                                              //
         indent + "window.__ZELVO__.updaterEnabled = " + (updater_enabled ? "true" : "false") + ";\n" +  //
         indent + "window.__ZELVO__.port = " + std::to_string(port) + ";\n" +                        //
         std::string(20, ' ');
}

}  // namespace korth
