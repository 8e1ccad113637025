/*
 * Lists the stock services' embedded page scripts; opener_links is not among them, as the opener
 * service supplies it itself.
 */
#include "page_script_texts.hpp"
#include "weft/services.hpp"

std::vector<std::string_view> weft::service_page_scripts() {
  namespace t = services::page_script_texts;
  return {t::clipboard_manager, t::deep_link, t::dialog, t::http,  t::notification, t::opener,      t::os,
          t::process,           t::secret,    t::shell,  t::store, t::updater,      t::window_state};
}
