// A request's body, read up to a bound. The stand-ins run in one process: a body that grew without
// end would take that process's memory, and with it every stand-in. Past the bound the reader stops
// taking data at once and leaves the request paused, so that no more of it is read.
import type { IncomingMessage } from 'node:http'

/** Why a body was refused: the sentence is the answer's. */
export class BodyTooLarge extends Error {
  constructor(readonly limit: number) {
    super(
      limit === 0
        ? 'This address takes no request body.'
        : `This request's body is larger than ${size(limit)}, the most this address takes.`,
    )
  }
}

function size(bytes: number): string {
  if (bytes % (1024 * 1024) === 0) return `${bytes / (1024 * 1024)} MiB`
  if (bytes % 1024 === 0) return `${bytes / 1024} KiB`
  return `${bytes} bytes`
}

/**
 * The whole body of `req`, at most `limit` bytes. A body that declares a greater length is refused
 * before any of it is taken in; one that turns out greater, at the first piece past the bound.
 */
export function readBody(req: IncomingMessage, limit: number): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = []
    let length = 0
    const stop = () => {
      req.off('data', onData)
      req.off('end', onEnd)
      req.off('error', onError)
    }
    // Paused, and what came already taken: Node reads and throws away, to its end however long, the
    // rest of a body that no one has read from.
    const refuse = () => {
      stop()
      req.pause()
      while (req.read() !== null);
      chunks.length = 0
      reject(new BodyTooLarge(limit))
    }
    const onData = (chunk: Buffer) => {
      length += chunk.length
      if (length > limit) return refuse()
      chunks.push(chunk)
    }
    const onEnd = () => {
      stop()
      resolve(Buffer.concat(chunks, length))
    }
    const onError = (error: Error) => {
      stop()
      reject(error)
    }
    req.on('data', onData)
    req.on('end', onEnd)
    req.on('error', onError)
    if (Number(req.headers['content-length']) > limit) refuse()
  })
}
