#include "zoom.hpp"

#include <algorithm>
#include <cmath>

namespace weft::detail {

double next_zoom_level(double current, ZoomStep step) {
  constexpr double kMin = 0.3, kMax = 5.0, kStep = 0.1;
  double next = 1.0;
  if (step == ZoomStep::In) next = current + kStep;
  if (step == ZoomStep::Out) next = current - kStep;
  // Round to whole steps so that repeated steps come back to exactly 100 %.
  next = std::round(next * 10.0) / 10.0;
  return std::clamp(next, kMin, kMax);
}

}  // namespace weft::detail
