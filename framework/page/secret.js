// Page API of the secret service: window.__WEFT__.secret
'use strict'
window.__WEFT__?.defineService('secret', 'secret', (invoke) => {
  return {
    protect: (value) => invoke('protect', { value }),
    unprotect: (value) => invoke('unprotect', { value }),
  }
})
