// How long a page's main thread runs script, counted in the page itself, the same way in Korth and in
// the floor, by wrapping what the event loop calls into: timers, animation frames, event listeners and
// handlers (an EventSource's messages, a worker's, a message port's), observers, and the promise
// reactions of a stream read, which run outside any callback: from a read's answer to the next read
// (the event-stream reading loop and whatever it runs synchronously), paused while the loop gives way.
// Calls inside a counted callback count once, with it; `JSON.parse` is also counted apart.
// The inspector's sampling profiler would say the same with stacks, but the variable that opens it
// (WEBKIT_INSPECTOR_HTTP_SERVER) takes the place of the inspector server WebDriver drives the window
// through.

/** Installs the counters; run before the page creates what is to be counted (its stream, its views). */
export const INSTALL = `
  if (window.__script) return
  const raw = {
    requestAnimationFrame: window.requestAnimationFrame.bind(window),
    postMessage: MessagePort.prototype.postMessage,
    portOnMessage: Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage').set,
  }
  const p = (window.__script = { on: false, spent: {}, raw })
  const now = () => performance.now()
  let depth = 0
  const add = (kind, ms) => { if (p.on) p.spent[kind] = (p.spent[kind] ?? 0) + ms }
  // The reading loop between a read's answer and its next read; paused while it gives way.
  let loopSince
  let lastActivity = 0
  let giveWays = 0
  const closeLoop = (at) => { if (loopSince !== undefined) { add('event stream: a read to the next read', Math.max(0, at - loopSince)); loopSince = undefined } }
  const openLoop = () => { if (loopSince === undefined) loopSince = lastActivity = now() }
  const wrap = (kind, fn, onEnd) => {
    if (typeof fn !== 'function') return fn
    return function (...args) {
      if (depth) return fn.apply(this, args)
      // A task began: a reading loop still open ended with its last work seen.
      closeLoop(lastActivity)
      depth++
      const t = now()
      try { return fn.apply(this, args) } finally { depth--; add(kind, now() - t); onEnd?.() }
    }
  }
  const parse = JSON.parse
  JSON.parse = function (...args) {
    const t = now()
    try { return parse.apply(this, args) } finally { add('JSON.parse (within the above)', now() - t); lastActivity = now() }
  }
  const isNative = (fn) => typeof fn === 'function' && /\\[native code\\]/.test(Function.prototype.toString.call(fn))
  const timeout = window.setTimeout
  window.setTimeout = function (fn, ms, ...rest) {
    // A zero-delay timer whose callback is a promise's resolve: a loop giving way.
    if (loopSince !== undefined && isNative(fn)) { closeLoop(now()); giveWays++; return timeout.call(window, wrap('timers', fn, openLoop), ms, ...rest) }
    return timeout.call(window, wrap('timers', fn), ms, ...rest)
  }
  const interval = window.setInterval
  window.setInterval = function (fn, ms, ...rest) { return interval.call(window, wrap('timers', fn), ms, ...rest) }
  window.requestAnimationFrame = (fn) => raw.requestAnimationFrame(wrap('animation frames', fn))
  const post = MessagePort.prototype.postMessage
  let portGiveWay = false
  MessagePort.prototype.postMessage = function (...args) {
    if (loopSince !== undefined) { closeLoop(now()); portGiveWay = true; giveWays++ }
    return post.apply(this, args)
  }
  // The page's channel may predate these counters, its handler then unwrapped: the loop's going on
  // after it is seen at its first reading of the clock outside any counted callback.
  const dateNow = Date.now
  Date.now = function () {
    if (portGiveWay && depth === 0) { portGiveWay = false; openLoop() }
    return dateNow.call(Date)
  }
  for (const [kind, proto] of [['messages', EventSource.prototype], ['messages', MessagePort.prototype], ['messages', Worker.prototype]]) {
    const d = Object.getOwnPropertyDescriptor(proto, 'onmessage')
    if (!d?.set) continue
    Object.defineProperty(proto, 'onmessage', {
      ...d,
      set(fn) {
        const resume = proto === MessagePort.prototype ? () => { if (portGiveWay) { portGiveWay = false; openLoop() } } : undefined
        d.set.call(this, wrap(kind, fn, resume))
      },
    })
  }
  const listeners = new WeakMap()
  const addListener = EventTarget.prototype.addEventListener
  const removeListener = EventTarget.prototype.removeEventListener
  EventTarget.prototype.addEventListener = function (type, fn, options) {
    if (typeof fn !== 'function') return addListener.call(this, type, fn, options)
    if (!listeners.has(fn)) listeners.set(fn, wrap('events', fn))
    return addListener.call(this, type, listeners.get(fn), options)
  }
  EventTarget.prototype.removeEventListener = function (type, fn, options) {
    return removeListener.call(this, type, listeners.get(fn) ?? fn, options)
  }
  for (const name of ['ResizeObserver', 'MutationObserver', 'IntersectionObserver']) {
    const Original = window[name]
    window[name] = class extends Original { constructor(fn, ...rest) { super(wrap('observers', fn), ...rest) } }
  }
  const read = ReadableStreamDefaultReader.prototype.read
  ReadableStreamDefaultReader.prototype.read = function (...args) {
    closeLoop(now())
    return read.apply(this, args).then((result) => {
      openLoop()
      if (p.on && result.value) { p.spent['reads (count)'] = (p.spent['reads (count)'] ?? 0) + 1; p.spent['bytes read (count)'] = (p.spent['bytes read (count)'] ?? 0) + (result.value.byteLength ?? result.value.length ?? 0) }
      return result
    })
  }
  p.start = () => { p.spent = {}; giveWays = 0; p.on = true; p.startedAt = now() }
  p.stop = () => { closeLoop(lastActivity); p.on = false; return { ...p.spent, 'gave way': giveWays, seconds: (now() - p.startedAt) / 1000 } }
`

export interface ScriptTime {
  seconds: number
  /** Script in ms by kind; 'JSON.parse (within the above)' is part of the others. */
  spent: Record<string, number>
  giveWays: number
}

export const scriptTotal = (time: ScriptTime) =>
  Object.entries(time.spent).reduce((total, [kind, ms]) => (kind.includes('within') || kind.includes('(count)') ? total : total + ms), 0)

/** Script per 10 s of the reply, and the kinds behind it. */
export function describeScript(time: ScriptTime): string {
  const per10s = (ms: number) => ((ms / time.seconds) * 10) / 1000
  const kinds = Object.entries(time.spent)
    .sort((a, b) => b[1] - a[1])
    .map(([kind, ms]) => (kind.includes('(count)') ? `${kind.replace(' (count)', '')} ${ms}` : `${kind} ${per10s(ms).toFixed(2)} s`))
  return `${per10s(scriptTotal(time)).toFixed(2)} s per 10 s (${kinds.join(', ')}; the loop gave way ${time.giveWays} times)`
}

export async function takeScript(driver: import('selenium-webdriver').WebDriver): Promise<ScriptTime> {
  const raw = await driver.executeScript<Record<string, number>>('return window.__script.stop()')
  const { seconds, 'gave way': giveWays, ...spent } = raw
  return { seconds, giveWays, spent }
}
