// The page's access rules: the services' permission catalogues, the grants for window "main" and their URL scopes.
#pragma once

#include <memory>

#include "weft/access_authority.hpp"

namespace korth {

// Builds the authority from the compiled-in tables. A table that names an unknown permission or
// command throws std::logic_error, which ends context creation.
std::shared_ptr<const weft::AccessAuthority> build_access_authority();

}  // namespace korth
