// Page API of the process service: window.__WEFT__.process
(function () {
  'use strict'
  const weft = window.__WEFT__
  if (!weft || weft.process) return
  const invoke = (cmd, args) => weft.core.invoke('plugin:process|' + cmd, args || {})
  const api = {
    exit: (code) => invoke('exit', { code: code || 0 }),
    relaunch: () => invoke('restart'),
  }
  Object.defineProperty(weft, 'process', { value: Object.freeze(api), enumerable: true })
})()
