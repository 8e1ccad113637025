// Program entry and the one start-up sequence.
#pragma once

#include "weft/builder.hpp"

namespace korth {

// The builder with every service in its fixed order, the page-command handler and the setup hook.
weft::Builder make_app_builder();

// Builds the context and the app, then runs the event loop; does not return.
[[noreturn]] void run();
void app_main();
int entry_point(int argc, char** argv);

}  // namespace korth
