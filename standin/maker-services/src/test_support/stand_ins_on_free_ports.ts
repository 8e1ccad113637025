// The runner's stand-ins in a process of their own, each on a port the system picks, so that a test
// or a benchmark can send them what it likes beside a runner on the fixed ports. Prints one line of
// JSON, the origin of each by name, once all listen, and ends when its input ends.
//   node --import tsx src/test_support/stand_ins_on_free_ports.ts STATE_DIR
import { standIns } from '../stand_ins.ts'
import type { StandInPorts } from '../ports.ts'

const state = process.argv[2]
if (!state) throw new Error('usage: stand_ins_on_free_ports.ts STATE_DIR')

const origins: Partial<Record<keyof StandInPorts, string>> = {}
for (const { name, start } of standIns(state, () => origins.account!)) origins[name] = (await start(0)).origin
console.log(JSON.stringify(origins))
process.stdin.on('end', () => process.exit(0))
process.stdin.resume()
