// The web view's right-click menu for an app window: a browser's items (back, forward, stop, reload,
// open or save elsewhere, inspect) mean nothing there, so only the editing and clipboard items stay,
// with any the page adds itself.
#pragma once

#include <webkit2/webkit2.h>

namespace weft::detail {

bool keeps_context_menu_action(WebKitContextMenuAction action);

// Removes every other item and the separators left dangling; true when nothing is left to show.
bool trim_context_menu(WebKitContextMenu* menu);

}  // namespace weft::detail
