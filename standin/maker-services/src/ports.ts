// The loopback ports of the stand-ins that a plain build points at. They are written once, in
// ports.json, which the web build (the page's service addresses), the C++ build (the update
// address) and the end-to-end tests read as well.
import { readFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'

export interface StandInPorts {
  /** The account service (sign-in). */
  account: number
  /** The maker's web site (release notes). */
  site: number
  /** The map-tile gateway. */
  tiles: number
  /** The release server (update manifests). */
  release: number
}

export const STAND_IN_PORTS: StandInPorts = JSON.parse(readFileSync(fileURLToPath(new URL('../ports.json', import.meta.url)), 'utf8'))

/** The stand-in's address as a plain build names it. */
export function standInOrigin(name: keyof StandInPorts): string {
  return `http://127.0.0.1:${STAND_IN_PORTS[name]}`
}
