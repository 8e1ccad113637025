// The single-instance service: registered first, it ends a later start of the app (after handing
// its arguments to the running instance) before any window exists.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "weft/plugin.hpp"

namespace weft {

// Called on the main thread of the running instance, once per later start, with that start's
// arguments (its program path first) and working folder.
using SecondInstanceCallback =
    std::function<void(const AppHandle&, const std::vector<std::string>& args, const std::string& cwd)>;

// While it runs, the app's state holds its `InstanceListener`; releasing that early lets a restart's
// new process become the running instance.
std::unique_ptr<Plugin> single_instance_service(SecondInstanceCallback on_second_instance);

}  // namespace weft
