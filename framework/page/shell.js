// Page API of the shell service: window.__WEFT__.shell
'use strict'
window.__WEFT__?.defineService('shell', 'shell', (invoke) => {
  // Only http, https, mailto and tel links are opened; anything else is refused by the host.
  return { open: (path) => invoke('open', { path }) }
})
