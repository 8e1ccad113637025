// The process's own command-line arguments, read from the system (the app's entry does not pass
// them through the framework's API).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace weft::detail {

std::vector<std::string> process_arguments();
bool has_switch(const std::vector<std::string>& args, std::string_view name);

// The switch with which tests start the app so that WebDriver can drive it.
inline constexpr std::string_view kAutomationSwitch = "--automation";

}  // namespace weft::detail
