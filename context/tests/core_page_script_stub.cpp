// Stands in for the framework's core page script while the framework library is not part of the build.
#include "weft/page_scripts.hpp"

std::string_view weft::core_page_script() { return "/* core page script */"; }
