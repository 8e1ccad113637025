// Page API of the http service: window.__WEFT__.http
'use strict'
window.__WEFT__?.defineService('http', 'http', (invoke) => {
  return {
    fetch: (clientConfig) => invoke('fetch', { clientConfig }),
    fetchSend: (rid) => invoke('fetch_send', { rid }),
    fetchReadBody: (rid) => invoke('fetch_read_body', { rid }),
    fetchCancel: (rid) => invoke('fetch_cancel', { rid }),
  }
})
