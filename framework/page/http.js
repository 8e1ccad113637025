// Page API of the http service: window.__WEFT__.http
(function () {
  'use strict'
  const weft = window.__WEFT__
  if (!weft || weft.http) return
  const invoke = (cmd, args) => weft.core.invoke('plugin:http|' + cmd, args || {})
  const api = {
    fetch: (clientConfig) => invoke('fetch', { clientConfig }),
    fetchSend: (rid) => invoke('fetch_send', { rid }),
    fetchReadBody: (rid) => invoke('fetch_read_body', { rid }),
    fetchCancel: (rid) => invoke('fetch_cancel', { rid }),
  }
  Object.defineProperty(weft, 'http', { value: Object.freeze(api), enumerable: true })
})()
