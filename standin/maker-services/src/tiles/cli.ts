// Starts the map-tile gateway stand-in alone, on the loopback port the default web build points at
// unless told otherwise, and runs until stopped (src/stand_ins_cli.ts starts it with the others).
//   tsx src/tiles/cli.ts [--port=N] [--issuer=URL]     (defaults from ports.json)
import { STAND_IN_PORTS, standInOrigin } from '../ports.ts'
import { startTileGateway } from './tile_gateway.ts'

const DEFAULT_PORT = STAND_IN_PORTS.tiles
const DEFAULT_ISSUER = standInOrigin('account')

function option(name: string): string | undefined {
  const prefix = `--${name}=`
  return process.argv.find((a) => a.startsWith(prefix))?.slice(prefix.length)
}

try {
  const gateway = await startTileGateway({ port: Number(option('port') ?? DEFAULT_PORT), issuer: option('issuer') ?? DEFAULT_ISSUER })
  console.log(`map-tile gateway stand-in: ${gateway.origin}`)
} catch (error) {
  console.error(`Could not start the map-tile gateway stand-in: ${(error as Error).message}. Is another copy running?`)
  process.exit(1)
}
