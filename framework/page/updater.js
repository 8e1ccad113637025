// Page API of the updater service: window.__WEFT__.updater
'use strict'
window.__WEFT__?.defineService('updater', 'updater', (invoke) => {
  const wrap = (info) =>
    info &&
    Object.freeze(
      Object.assign({}, info, {
        download: () => invoke('download', { rid: info.rid }),
        install: () => invoke('install', { rid: info.rid }),
        downloadAndInstall: () => invoke('download_and_install', { rid: info.rid }),
      }),
    )
  return { check: async () => wrap(await invoke('check')) }
})
