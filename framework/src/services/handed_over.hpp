// The outside files the user handed to the app by dropping them on a window or choosing them in an
// open dialog (see was_handed_over).
#pragma once

#include <string>
#include <vector>

namespace weft::services {

void remember_handed_over(const std::vector<std::string>& paths);

}  // namespace weft::services
