// Page API of the os service: window.__WEFT__.os
'use strict'
window.__WEFT__?.defineService('os', 'os', (invoke) => {
  // The OS service's own start-up script records the machine's values (window.__WEFT_OS__) after this one runs.
  const info = () => window.__WEFT_OS__ || {}
  return {
    type: () => info().type,
    family: () => info().family,
    platform: () => info().platform,
    arch: () => info().arch,
    exeExtension: () => info().exeExtension,
    version: () => info().version,
    locale: () => invoke('locale'),
  }
})
