// Page API of the opener service: window.__WEFT__.opener
'use strict'
window.__WEFT__?.defineService('opener', 'opener', (invoke) => {
  return {
    openUrl: (url, openWith) => invoke('open_url', { url, with: openWith }),
    revealItemInDir: (path) => invoke('reveal_item_in_dir', { path }),
  }
})
