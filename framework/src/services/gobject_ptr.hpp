// The framework's GLib owners (gtk/gobject_ptr.hpp), plus what the services read from a GError.
#pragma once

#include <gio/gio.h>

#include <string>

#include "gtk/gobject_ptr.hpp"

namespace weft::services {

using detail::GErrorOwner;
using detail::GFreeOwner;
using detail::GPtr;

inline std::string error_text(const GErrorOwner& e) { return e.error ? e.error->message : ""; }
inline bool is_cancelled(const GErrorOwner& e) { return g_error_matches(e.error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace weft::services
