// Page API of the deep-link service: window.__WEFT__.deepLink
(function () {
  'use strict'
  const weft = window.__WEFT__
  if (!weft || weft.deepLink) return
  const invoke = (cmd, args) => weft.core.invoke('plugin:deep-link|' + cmd, args || {})
  const api = {
    getCurrent: () => invoke('get_current'),
    onOpenUrl: (handler) => weft.event.listen('deep-link://new-url', (e) => handler(e.payload)),
  }
  Object.defineProperty(weft, 'deepLink', { value: Object.freeze(api), enumerable: true })
})()
