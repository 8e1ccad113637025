// Page API of the deep-link service: window.__WEFT__.deepLink
'use strict'
window.__WEFT__?.defineService('deep-link', 'deepLink', (invoke, weft) => {
  return {
    getCurrent: () => invoke('get_current'),
    onOpenUrl: (handler) => weft.event.listen('deep-link://new-url', (e) => handler(e.payload)),
  }
})
