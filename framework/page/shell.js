// Page API of the shell service: window.__WEFT__.shell
(function () {
  'use strict'
  const weft = window.__WEFT__
  if (!weft || weft.shell) return
  const invoke = (cmd, args) => weft.core.invoke('plugin:shell|' + cmd, args || {})
  // Only http, https, mailto and tel links are opened; anything else is refused by the host.
  const api = { open: (path) => invoke('open', { path }) }
  Object.defineProperty(weft, 'shell', { value: Object.freeze(api), enumerable: true })
})()
