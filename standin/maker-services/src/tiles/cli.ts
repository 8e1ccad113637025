// Starts the map-tile gateway stand-in on the loopback port the default web build points at, and
// runs until stopped.
//   tsx src/tiles/cli.ts [--port=47303] [--issuer=http://127.0.0.1:47301]
import { startTileGateway } from './tile_gateway.ts'

const DEFAULT_PORT = 47303
const DEFAULT_ISSUER = 'http://127.0.0.1:47301'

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
