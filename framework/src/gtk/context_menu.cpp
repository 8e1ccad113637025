/*
 * Trims the web view's right-click menu to items that make sense in an app window. One function is
 * an allow-list of stock actions; the other walks the menu once, marks what the list rejects along
 * with separators that would lead, trail or double up, and removes them after the walk. The result
 * tells the caller whether a menu is left to show.
 */
#include "context_menu.hpp"

#include <vector>

namespace weft::detail {

bool keeps_context_menu_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    // Actions not named here fall to the default and are dropped, so a stock item added by a newer
    // WebKitGTK stays hidden until it is listed.
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
    // Items that are not stock ones report CUSTOM, which is how additions survive the trimming.
    case WEBKIT_CONTEXT_MENU_ACTION_CUSTOM:
      return true;
    default:
      return false;
  }
}

bool trim_context_menu(WebKitContextMenu* menu) {
  // Removal waits until the walk is over, because it changes the very list being walked.
  std::vector<WebKitContextMenuItem*> drop;
  bool after_item = false;  // a separator needs an item before it and one after it
  WebKitContextMenuItem* pending_separator = nullptr;
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(node->data);
    if (webkit_context_menu_item_is_separator(item)) {
      // Back, sep, Copy, sep, Reload, sep, Paste, sep loses Back, the first separator, Reload, the
      // third separator and the last one, leaving Copy, sep, Paste.
      if (!after_item || pending_separator) drop.push_back(item);
      else pending_separator = item;
      continue;
    }
    if (!keeps_context_menu_action(webkit_context_menu_item_get_stock_action(item))) {
      drop.push_back(item);
      continue;
    }
    after_item = true;
    pending_separator = nullptr;
  }
  if (pending_separator) drop.push_back(pending_separator);
  for (auto* item : drop) webkit_context_menu_remove(menu, item);
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace weft::detail
