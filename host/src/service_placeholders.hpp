// Stand-ins for the framework's stock services that are not built yet: each holds its place in the
// registration order under its service name and does nothing.
#pragma once

#include <memory>
#include <string>

#include "weft/plugin.hpp"

namespace korth {

std::unique_ptr<weft::Plugin> service_placeholder(std::string name);

}  // namespace korth
