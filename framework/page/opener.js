// Page API of the opener service: window.__WEFT__.opener
(function () {
  'use strict'
  const weft = window.__WEFT__
  if (!weft || weft.opener) return
  const invoke = (cmd, args) => weft.core.invoke('plugin:opener|' + cmd, args || {})
  const api = {
    openUrl: (url, openWith) => invoke('open_url', { url, with: openWith }),
    revealItemInDir: (path) => invoke('reveal_item_in_dir', { path }),
  }
  Object.defineProperty(weft, 'opener', { value: Object.freeze(api), enumerable: true })
})()
