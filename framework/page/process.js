// Page API of the process service: window.__WEFT__.process
'use strict'
window.__WEFT__?.defineService('process', 'process', (invoke) => {
  return {
    exit: (code) => invoke('exit', { code: code || 0 }),
    relaunch: () => invoke('restart'),
  }
})
