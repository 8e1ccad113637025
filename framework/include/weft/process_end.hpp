// Work that must happen after every service and the app have seen the Exit event, just before the
// process ends (the process service's restart uses it to start the program again).
#pragma once

#include <functional>

namespace weft {

void at_process_end(std::function<void()> action);
// Called by the event loop's end, after the Exit event; runs the actions in registration order.
void run_process_end_actions();

}  // namespace weft
