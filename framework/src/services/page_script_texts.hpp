// The stock services' page scripts, embedded from framework/page/ at build time.
#pragma once

#include <string_view>

namespace weft::services::page_script_texts {

extern const std::string_view clipboard_manager, deep_link, dialog, http, notification, opener, os, process, secret,
    shell, store, updater, window_state, opener_links;

}  // namespace weft::services::page_script_texts
