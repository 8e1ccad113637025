// Page API of the notification service: window.__WEFT__.notification and the page-global Notification.
'use strict'
window.__WEFT__?.defineService('notification', 'notification', (invoke, weft) => {
  // The web's Notification, backed by the desktop's notification service. A click on the posted
  // notification (the host has already focused the window) reaches the instance's onclick and 'click' listeners.
  const posted = new Map()
  let permission = 'default'
  class DesktopNotification extends EventTarget {
    constructor(title, options) {
      super()
      options = options || {}
      this.title = String(title)
      this.body = options.body || ''
      this.icon = options.icon || ''
      this.tag = options.tag || ''
      this.data = options.data
      this.onclick = null
      this.onclose = null
      this.onerror = null
      this._id = null
      invoke('notify', { options: { title: this.title, body: this.body, icon: this.icon } })
        .then((id) => {
          this._id = id
          posted.set(id, this)
        })
        .catch(() => this._fire('error'))
    }
    static get permission() {
      return permission
    }
    static requestPermission(callback) {
      return invoke('request_permission')
        .catch(() => 'denied')
        .then((answer) => {
          permission = answer
          if (typeof callback === 'function') callback(answer)
          return answer
        })
    }
    close() {
      if (this._id !== null) {
        posted.delete(this._id)
        invoke('cancel', { notifications: [this._id] }).catch(() => undefined)
      }
      this._fire('close')
    }
    _fire(type) {
      const event = new Event(type)
      const handler = this['on' + type]
      if (typeof handler === 'function') handler.call(this, event)
      this.dispatchEvent(event)
    }
  }
  invoke('is_permission_granted')
    .then((granted) => {
      if (granted) permission = 'granted'
    })
    .catch(() => undefined)
  weft.event.listen('notification://clicked', (e) => {
    const n = posted.get(e.payload)
    if (n) n._fire('click')
  })
  Object.defineProperty(window, 'Notification', { value: DesktopNotification, writable: true, configurable: true })
  return {
    isPermissionGranted: () => invoke('is_permission_granted'),
    requestPermission: () => invoke('request_permission'),
    sendNotification: (options) => invoke('notify', { options: typeof options === 'string' ? { title: options } : options }),
  }
})
