// Page API of the clipboard-manager service: window.__WEFT__.clipboardManager
'use strict'
window.__WEFT__?.defineService('clipboard-manager', 'clipboardManager', (invoke) => {
  // No clipboard command is granted to this app's pages; each call is refused by the host.
  return {
    readText: () => invoke('read_text'),
    writeText: (text) => invoke('write_text', { text }),
    readImage: () => invoke('read_image'),
    writeImage: (image) => invoke('write_image', { image }),
    writeHtml: (html, altText) => invoke('write_html', { html, altText }),
    clear: () => invoke('clear'),
  }
})
