// Starts the maker stand-ins that a plain build points at, each on its port from ports.json unless
// something already listens there (a copy started earlier), and runs until stopped. Prints a line for
// each, then "ready" once every one of them listens.
//   tsx src/stand_ins_cli.ts [--state=DIR] [--while-stdin-open]
// With --while-stdin-open they stop once their input ends: a script that started them through a pipe
// takes them along when it ends, however it ends.
// DIR (default: korth-stand-ins in $XDG_STATE_HOME, else ~/.local/state) keeps what outlives a run:
// the account service's signing key and refresh tokens (account.json), so the app's stored sign-in
// still holds after a restart, and the release folder (releases/), where nothing is published: the
// release server answers that there is no update.
import os from 'node:os'
import { join } from 'node:path'
import { HELD_PORT_WAIT_MS, startOnFixedPort } from './fixed_port.ts'
import { STAND_IN_PORTS, standInOrigin } from './ports.ts'
import { standIns } from './stand_ins.ts'

function option(name: string): string | undefined {
  const prefix = `--${name}=`
  return process.argv.find((a) => a.startsWith(prefix))?.slice(prefix.length)
}

const state = option('state') ?? join(process.env.XDG_STATE_HOME || join(os.homedir(), '.local', 'state'), 'korth-stand-ins')

for (const { name, label, start } of standIns(state, () => standInOrigin('account'))) {
  const port = STAND_IN_PORTS[name]
  try {
    const outcome = await startOnFixedPort(port, start, {
      onHeld: () =>
        console.log(
          `${label} stand-in: 127.0.0.1:${port} is held by a connection of another program; waiting up to ${HELD_PORT_WAIT_MS / 1000} s for it to let go`,
        ),
    })
    if ('started' in outcome) console.log(`${label} stand-in: ${outcome.started}`)
    else console.log(`${label} stand-in: 127.0.0.1:${port} is taken, so one runs already`)
  } catch (error) {
    console.error(`Could not start the ${label} stand-in: ${(error as Error).message}`)
    process.exit(1)
  }
}
console.log('ready')

if (process.argv.includes('--while-stdin-open')) {
  process.stdin.on('end', () => process.exit(0))
  process.stdin.resume()
}
