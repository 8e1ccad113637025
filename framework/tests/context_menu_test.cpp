/*
 * Checks which items of a WebKit context menu survive once the browser's own entries are taken
 * out. The first test asks the predicate about single stock actions, and the second builds whole
 * menus, trims them in place and reads back what is left. menu_of and actions_of are inverses:
 * both let WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION stand for a separator, so a menu before and after
 * trimming can be written as a flat list of actions.
 */
#include "gtk/context_menu.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ContextMenu, KeepsEditingAndClipboardItemsOnly) {
  for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
                      WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
                      WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_CUSTOM})
    EXPECT_TRUE(weft::detail::keeps_context_menu_action(action)) << action;
  for (auto action :
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
        WEBKIT_CONTEXT_MENU_ACTION_RELOAD, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT})
    EXPECT_FALSE(weft::detail::keeps_context_menu_action(action)) << action;
}

// Walks the menu's own list in order, so the result shows positions as well as contents. The list
// and its items still belong to the menu and must not be freed here.
std::vector<WebKitContextMenuAction> actions_of(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuAction> actions;
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(node->data);
    actions.push_back(webkit_context_menu_item_is_separator(item) ? WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION
                                                                  : webkit_context_menu_item_get_stock_action(item));
  }
  return actions;
}

// The caller owns the returned menu and has to unref it. The appended items belong to the menu and
// need no release of their own.
WebKitContextMenu* menu_of(std::initializer_list<WebKitContextMenuAction> actions) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (auto action : actions)
    webkit_context_menu_append(menu, action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION
                                         ? webkit_context_menu_item_new_separator()
                                         : webkit_context_menu_item_new_from_stock_action(action));
  return menu;
}

TEST(ContextMenu, TrimsTheBrowserItemsAndTheSeparatorsTheyLeave) {
  constexpr auto sep = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
  // A page background: the browser's navigation items alone, so no menu at all.
  WebKitContextMenu* page = menu_of({WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                                     WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD});
  // The result true means that nothing is left to show. It does not mean that something was
  // removed: the two menus below lose items as well and give false.
  EXPECT_TRUE(weft::detail::trim_context_menu(page));
  // A text field.
  WebKitContextMenu* field =
      menu_of({WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, sep,
               WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, sep, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, sep});
  EXPECT_FALSE(weft::detail::trim_context_menu(field));
  // Taking out INSPECT_ELEMENT leaves two separators side by side, and the last entry is a
  // separator too. Of the eight entries five remain: the pair becomes one separator and the
  // trailing one goes.
  EXPECT_EQ(actions_of(field),
            (std::vector{WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                         WEBKIT_CONTEXT_MENU_ACTION_PASTE, sep, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}));
  // A link: its browser items go, copying its address stays.
  WebKitContextMenu* link = menu_of(
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
       WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, sep, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD});
  EXPECT_FALSE(weft::detail::trim_context_menu(link));
  // With the three link items gone the separator would stand first in the menu, so it goes as well
  // and a single item remains.
  EXPECT_EQ(actions_of(link), std::vector{WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD});
  for (auto* menu : {page, field, link}) g_object_unref(menu);
}

}  // namespace
