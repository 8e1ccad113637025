// File drags over a window: GTK takes them so WebKit never navigates to a dropped file, and the page
// gets the framework's drag events instead.
#pragma once

#include "weft/app.hpp"
#include "weft/window.hpp"

namespace weft::services {

// Main thread, once the window's web view exists.
void take_file_drops(const AppHandle& app, Window& window);

}  // namespace weft::services
