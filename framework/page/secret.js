// Page API of the secret service: window.__WEFT__.secret
(function () {
  'use strict'
  const weft = window.__WEFT__
  if (!weft || weft.secret) return
  const invoke = (cmd, args) => weft.core.invoke('plugin:secret|' + cmd, args || {})
  const api = {
    protect: (value) => invoke('protect', { value }),
    unprotect: (value) => invoke('unprotect', { value }),
  }
  Object.defineProperty(weft, 'secret', { value: Object.freeze(api), enumerable: true })
})()
