// Page API of the dialog service: window.__WEFT__.dialog
'use strict'
window.__WEFT__?.defineService('dialog', 'dialog', (invoke) => {
  return {
    open: (options) => invoke('open', { options: options || {} }),
    save: (options) => invoke('save', { options: options || {} }),
    message: (message, options) =>
      invoke('message', Object.assign({ message }, typeof options === 'string' ? { title: options } : options)),
    ask: (message, options) => invoke('ask', Object.assign({ message }, typeof options === 'string' ? { title: options } : options)),
    confirm: (message, options) =>
      invoke('confirm', Object.assign({ message }, typeof options === 'string' ? { title: options } : options)),
  }
})
