// The framework's core page API: creates window.__WEFT__ and its page-command bridge.
// Runs at document start in the main frame of the app's own pages only. The framework puts a
// one-time channel record (window.__WEFT_IPC__: token and window label) in front of this script;
// it is taken and removed here, so that frames of other origins inside the page cannot learn it.
;(function () {
  'use strict'
  if (window.__WEFT__) return

  const ipc = window.__WEFT_IPC__ || {}
  try {
    delete window.__WEFT_IPC__
  } catch (_) {}
  const handlers = window.webkit && window.webkit.messageHandlers
  const channel = handlers && handlers.weft

  function invoke(cmd, args) {
    if (typeof cmd !== 'string') return Promise.reject('invoke needs a command name')
    if (!channel) return Promise.reject('The page-command bridge is not available in this page')
    let message
    try {
      message = JSON.stringify({ cmd: cmd, args: args === undefined ? {} : args, token: ipc.token })
    } catch (e) {
      return Promise.reject('The arguments of ' + cmd + ' cannot be sent: ' + String(e))
    }
    return channel.postMessage(message).then(function (reply) {
      const answer = JSON.parse(reply)
      if (answer.ok) return answer.value
      throw answer.error
    })
  }

  const listeners = new Map()
  let nextListener = 1
  function listen(name, handler) {
    const id = nextListener++
    if (!listeners.has(name)) listeners.set(name, new Map())
    listeners.get(name).set(id, handler)
    return Promise.resolve(function unlisten() {
      const forName = listeners.get(name)
      if (forName) forName.delete(id)
    })
  }
  function once(name, handler) {
    let fired = false
    let unlisten = null
    const promise = listen(name, function (event) {
      if (fired) return
      fired = true
      if (unlisten) unlisten()
      handler(event)
    })
    promise.then(function (u) {
      unlisten = u
      if (fired) u()
    })
    return promise
  }
  const event = { listen: listen, once: once }
  // The host delivers events by calling this; it is not enumerable so it stays out of the public shape.
  Object.defineProperty(event, '_dispatch', {
    value: function (name, payload) {
      const forName = listeners.get(name)
      if (!forName) return
      for (const [id, handler] of Array.from(forName.entries())) {
        try {
          handler({ event: name, id: id, payload: payload })
        } catch (e) {
          console.error(e)
        }
      }
    },
  })

  const label = typeof ipc.label === 'string' ? ipc.label : ''
  const currentWindow = Object.freeze({ label: label })
  const members = {
    app: {},
    core: { invoke: invoke },
    dpi: {},
    event: event,
    image: {},
    menu: {},
    mocks: {},
    path: {},
    tray: {},
    webview: {},
    webviewWindow: {
      getCurrentWebviewWindow: function () {
        return currentWindow
      },
    },
    window: {
      getCurrentWindow: function () {
        return currentWindow
      },
    },
  }
  const api = {}
  for (const name of Object.keys(members)) {
    Object.defineProperty(api, name, { value: members[name], enumerable: true })
  }
  // Each service's page script adds its API through this: one enumerable, frozen member, added once,
  // whose commands go to "plugin:<service>|<command>". Called as a method, so it serves any such object.
  function defineService(service, member, build) {
    const weft = this
    if (weft[member]) return
    const call = (cmd, args) => weft.core.invoke('plugin:' + service + '|' + cmd, args || {})
    Object.defineProperty(weft, member, { value: Object.freeze(build(call, weft)), enumerable: true })
  }
  Object.defineProperty(api, 'defineService', { value: defineService })
  Object.defineProperty(window, '__WEFT__', { value: api, enumerable: false, configurable: false, writable: false })
})()
