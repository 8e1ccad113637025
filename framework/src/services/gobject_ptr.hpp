// The framework's GLib owners (gtk/gobject_ptr.hpp), plus what the services read from a GError.
#pragma once

#include <gio/gio.h>

#include <string>

#include "gtk/gobject_ptr.hpp"

namespace weft::services {

using detail::error_text;
using detail::GErrorOwner;
using detail::GFreeOwner;
using detail::GPtr;

}  // namespace weft::services
