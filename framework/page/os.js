// Page API of the os service: window.__WEFT__.os
(function () {
  'use strict'
  const weft = window.__WEFT__
  if (!weft || weft.os) return
  const invoke = (cmd, args) => weft.core.invoke('plugin:os|' + cmd, args || {})
  // The OS service's own start-up script records the machine's values (window.__WEFT_OS__) after this one runs.
  const info = () => window.__WEFT_OS__ || {}
  const api = {
    type: () => info().type,
    family: () => info().family,
    platform: () => info().platform,
    arch: () => info().arch,
    exeExtension: () => info().exeExtension,
    version: () => info().version,
    locale: () => invoke('locale'),
  }
  Object.defineProperty(weft, 'os', { value: Object.freeze(api), enumerable: true })
})()
