// The diff library's highlighting worker on a Node thread, for tests that need the library's real
// pool: the globals a web worker has, over the thread's port to its parent.
import { parentPort } from 'node:worker_threads'

globalThis.self = globalThis
globalThis.addEventListener = (type, listener) => {
  if (type === 'message') parentPort.on('message', (data) => listener({ data }))
}
globalThis.postMessage = (data, transfer) => parentPort.postMessage(data, transfer)
await import('@pierre/diffs/worker/worker.js')
