// Page API of the updater service: window.__WEFT__.updater
(function () {
  'use strict'
  const weft = window.__WEFT__
  if (!weft || weft.updater) return
  const invoke = (cmd, args) => weft.core.invoke('plugin:updater|' + cmd, args || {})
  const wrap = (info) =>
    info && Object.freeze(Object.assign({}, info, {
      download: () => invoke('download', { rid: info.rid }),
      install: () => invoke('install', { rid: info.rid }),
      downloadAndInstall: () => invoke('download_and_install', { rid: info.rid }),
    }))
  const api = { check: async () => wrap(await invoke('check')) }
  Object.defineProperty(weft, 'updater', { value: Object.freeze(api), enumerable: true })
})()
