// The four maker stand-ins that one runner holds in one process: how each starts, and what it keeps
// in the state folder (the account service's signing key and refresh tokens in account.json, the
// release server's folder releases/).
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { startAccountServer } from './account/account_server.ts'
import type { StandInPorts } from './ports.ts'
import { startReleaseServer } from './release/release_server.ts'
import { startSiteServer } from './site/site_server.ts'
import { startTileGateway } from './tiles/tile_gateway.ts'

export interface StandIn {
  name: keyof StandInPorts
  label: string
  start: (port: number) => Promise<{ origin: string }>
}

/**
 * The stand-ins in the order they start. `accountOrigin` is read when the tile gateway starts, after
 * the account service: the gateway checks tokens against that service's keys.
 */
export function standIns(state: string, accountOrigin: () => string): StandIn[] {
  return [
    { name: 'account', label: 'account service', start: (port) => startAccountServer({ port, stateFile: join(state, 'account.json') }) },
    { name: 'site', label: 'web site', start: (port) => startSiteServer({ port }) },
    { name: 'tiles', label: 'map-tile gateway', start: (port) => startTileGateway({ port, issuer: accountOrigin() }) },
    {
      name: 'release',
      label: 'release server',
      start: (port) => {
        const releases = join(state, 'releases')
        mkdirSync(releases, { recursive: true })
        return startReleaseServer(releases, port)
      },
    },
  ]
}
