// The HTTP server every maker stand-in runs on. The four stand-ins share one process (the runner,
// stand_ins_cli.ts), so one request must never end it: each route names the largest body it takes
// (none, unless it says otherwise) and the body is read within that bound before the handler sees
// the request; a path that is no URL path is refused; a handler that throws, or whose promise
// fails, is answered 500 and logged, and the server goes on.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http'
import { BodyTooLarge, readBody } from './request_body.ts'

export interface StandInRequest {
  /** The request's path and query, on a placeholder origin. */
  url: URL
  body: Buffer
}

export type StandInHandler = (req: IncomingMessage, res: ServerResponse, request: StandInRequest) => unknown

/** The largest body, in bytes, that a request to `url` with `method` may carry. */
export type BodyLimit = (method: string, url: URL) => number

const NO_BODY: BodyLimit = () => 0

/**
 * How long the connection of a request whose body was refused stays open, unread, after the answer.
 * Closed at once, with the body still arriving, the connection is reset, and a client still sending
 * may lose the answer with it.
 */
const REFUSED_LINGER_MS = 1000

/** Answers with a sentence; a request whose body was not read whole is then cut off. */
function refuse(req: IncomingMessage, res: ServerResponse, status: number, sentence: string) {
  if (!req.complete) res.once('finish', () => setTimeout(() => req.socket.destroy(), REFUSED_LINGER_MS).unref())
  res.writeHead(status, { 'content-type': 'application/json', 'cache-control': 'no-store' })
  res.end(JSON.stringify({ error: sentence }))
}

/** `label` names the stand-in in its output ("release server"). */
export function createStandInServer(label: string, handler: StandInHandler, bodyLimit: BodyLimit = NO_BODY): Server {
  return createServer((req, res) => {
    let url: URL | undefined
    try {
      url = new URL(req.url ?? '/', 'http://127.0.0.1')
    } catch {
      // Refused below, once any body it carries is refused too.
    }
    const method = req.method ?? ''
    readBody(req, url ? bodyLimit(method, url) : 0)
      .then((body) => (url ? handler(req, res, { url, body }) : refuse(req, res, 400, 'The request names no valid path.')))
      .catch((error: Error) => {
        if (error instanceof BodyTooLarge) return refuse(req, res, 413, error.message)
        // The client went away while its body came: there is no one to answer.
        if (req.destroyed && !req.complete) return
        console.error(`${label} stand-in: ${method} ${url?.pathname} failed:`, error)
        if (res.headersSent) return void res.destroy()
        refuse(req, res, 500, `The ${label} stand-in failed on this request; its output says why.`)
      })
  })
}
