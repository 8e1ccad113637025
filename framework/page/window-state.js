// Page API of the window-state service: window.__WEFT__.windowState
(function () {
  'use strict'
  const weft = window.__WEFT__
  if (!weft || weft.windowState) return
  const invoke = (cmd, args) => weft.core.invoke('plugin:window-state|' + cmd, args || {})
  const api = {
    saveWindowState: (flags) => invoke('save_window_state', { flags: flags === undefined ? 0xff : flags }),
    restoreState: (label, flags) => invoke('restore_state', { label, flags: flags === undefined ? 0xff : flags }),
    filename: () => invoke('filename'),
  }
  Object.defineProperty(weft, 'windowState', { value: Object.freeze(api), enumerable: true })
})()
