// Page API of the clipboard-manager service: window.__WEFT__.clipboardManager
(function () {
  'use strict'
  const weft = window.__WEFT__
  if (!weft || weft.clipboardManager) return
  const invoke = (cmd, args) => weft.core.invoke('plugin:clipboard-manager|' + cmd, args || {})
  // No clipboard command is granted to this app's pages; each call is refused by the host.
  const api = {
    readText: () => invoke('read_text'),
    writeText: (text) => invoke('write_text', { text }),
    readImage: () => invoke('read_image'),
    writeImage: (image) => invoke('write_image', { image }),
    writeHtml: (html, altText) => invoke('write_html', { html, altText }),
    clear: () => invoke('clear'),
  }
  Object.defineProperty(weft, 'clipboardManager', { value: Object.freeze(api), enumerable: true })
})()
