// Page API of the dialog service: window.__WEFT__.dialog
(function () {
  'use strict'
  const weft = window.__WEFT__
  if (!weft || weft.dialog) return
  const invoke = (cmd, args) => weft.core.invoke('plugin:dialog|' + cmd, args || {})
  const api = {
    open: (options) => invoke('open', { options: options || {} }),
    save: (options) => invoke('save', { options: options || {} }),
    message: (message, options) => invoke('message', Object.assign({ message }, typeof options === 'string' ? { title: options } : options)),
    ask: (message, options) => invoke('ask', Object.assign({ message }, typeof options === 'string' ? { title: options } : options)),
    confirm: (message, options) => invoke('confirm', Object.assign({ message }, typeof options === 'string' ? { title: options } : options)),
  }
  Object.defineProperty(weft, 'dialog', { value: Object.freeze(api), enumerable: true })
})()
