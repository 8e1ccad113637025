// Deep links among the arguments of a later start of the program.
#pragma once

#include <string>
#include <vector>

namespace korth {

// The arguments that begin with "zelvo://" (exact prefix, case-sensitive), in order.
std::vector<std::string> deep_link_arguments(const std::vector<std::string>& arguments);

}  // namespace korth
