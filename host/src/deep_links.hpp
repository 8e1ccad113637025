// Second starts of the program and the exit of this one.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korth {

// The arguments that begin with "zelvo://" (exact prefix, case-sensitive), in order.
std::vector<std::string> deep_link_arguments(const std::vector<std::string>& arguments);

// Routes SIGINT and SIGTERM to `exit_app` (called on a thread of its own, with the signal) so they end the app
// through its normal exit, which stops the server. A second signal ends the process at once.
void route_exit_signals(std::function<void(int signal)> exit_app);

}  // namespace korth
