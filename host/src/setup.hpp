// The setup hook: host state, port, window "main", background tasks.
#pragma once

#include "weft/app.hpp"

namespace korth {

void setup_app(weft::AppHandle& app, bool updater_enabled);

}  // namespace korth
