// Sends clicks on links meant for outside the window to the opener, so the window never leaves the app.
;(function () {
  'use strict'
  const weft = window.__WEFT__
  if (!weft) return
  document.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0) return
    const link = e.target instanceof Element ? e.target.closest('a[href]') : null
    if (!link) return
    if (!(link.target === '_blank' || e.ctrlKey || e.shiftKey)) return
    let url
    try {
      url = new URL(link.href, location.href)
    } catch (_) {
      return
    }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return
    e.preventDefault()
    weft.core.invoke('plugin:opener|open_url', { url: url.href }).catch(function (err) {
      console.error('Could not open ' + url.href + ':', err)
    })
  })
})()
