// The maker's web-site stand-in on 127.0.0.1: the release-notes feed at /changelog.json.
import type { Server } from 'node:http'
import { createStandInServer } from '../stand_in_server.ts'

export interface SiteServerOptions {
  port?: number
  /** The feed document; a small feed of two desktop releases when absent. */
  changelog?: unknown
}

export interface SiteServer {
  server: Server
  origin: string
  /** Replaces the feed. */
  setChangelog(feed: unknown): void
  /** Answers every feed request with this failure status from now on; undefined serves the feed again. */
  failWith(status: number | undefined): void
  close(): Promise<void>
}

export const sampleChangelog = {
  releases: [
    {
      tag: 'v1.1.65',
      highlights: [
        {
          source: 'Desktop app',
          items: [
            { title: 'Listings on the map', description: 'Explore listings on the map and draw areas to measure them.' },
            { title: 'Faster start', description: 'The app now opens while the local server starts.' },
          ],
        },
        { source: 'web', title: 'Web only', description: 'Not shown in the desktop app.' },
      ],
    },
    {
      tag: 'v1.1.64',
      highlights: [{ source: 'desktop', title: 'Customer tags', description: 'Tag customers and filter by tag.' }],
    },
  ],
}

export async function startSiteServer(options: SiteServerOptions = {}): Promise<SiteServer> {
  let feed: unknown = options.changelog ?? sampleChangelog
  let failure: number | undefined
  const server = createStandInServer('web site', (req, res, { url }) => {
    res.setHeader('access-control-allow-origin', '*')
    if (req.method !== 'GET' || url.pathname !== '/changelog.json') {
      res.writeHead(404, { 'content-type': 'text/plain' })
      return void res.end('not found')
    }
    if (failure !== undefined) {
      res.writeHead(failure, { 'content-type': 'text/plain' })
      return void res.end('feed unavailable')
    }
    res.writeHead(200, { 'content-type': 'application/json' })
    res.end(JSON.stringify(feed))
  })
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject)
    server.listen(options.port ?? 0, '127.0.0.1', () => resolve())
  })
  return {
    server,
    origin: `http://127.0.0.1:${(server.address() as { port: number }).port}`,
    setChangelog: (next) => void (feed = next),
    failWith: (status) => void (failure = status),
    close: () => new Promise((resolve) => server.close(() => resolve())),
  }
}
