#pragma once

namespace weft::detail {

enum class ZoomStep { In, Out, Reset };

// The page zoom after one step of the zoom keys or the Ctrl + wheel, kept between 30 % and 500 %.
double next_zoom_level(double current, ZoomStep step);

}  // namespace weft::detail
