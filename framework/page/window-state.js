// Page API of the window-state service: window.__WEFT__.windowState
'use strict'
window.__WEFT__?.defineService('window-state', 'windowState', (invoke) => {
  return {
    saveWindowState: (flags) => invoke('save_window_state', { flags: flags === undefined ? 0xff : flags }),
    restoreState: (label, flags) => invoke('restore_state', { label, flags: flags === undefined ? 0xff : flags }),
    filename: () => invoke('filename'),
  }
})
