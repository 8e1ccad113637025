// Ctrl+C and a polite kill end the app the same way closing its window does.
#pragma once

#include <functional>

namespace korth {

// Routes SIGINT and SIGTERM to `exit_app` (called on a thread of its own, with the signal) so they
// end the app through its normal exit, which stops the server. A second signal ends the process at
// once.
void route_exit_signals(std::function<void(int signal)> exit_app);

}  // namespace korth
