// A still window against its floor, in interleaved rounds:
// - Korth, signed in, a session open with a finished reply shown, no field focused (the focus taken
//   off the composer), with the renderer it picks for a user (DMA-BUF off);
// - the floor: the bare GTK + WebKitGTK window (korth-bench-floor) showing its trivial page.
// Each round measures the floor and then Korth for `seconds`, untouched, to the nanosecond from each
// thread's schedstat (still_cpu.ts); medians of the rounds, Korth's ratio to the floor and the load
// average. KORTH_BENCH_THREADS=1 lists each window's busiest threads and every burst of work.
// Run by hand after a build:  node bench/session/run_still_bench.mjs [seconds=30] [rounds=3]
// It reports figures and never fails on a slow result.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { usersEngine } from '../../web/e2e/harness'
import { openSession, sendPrompt, waitIdle } from '../../web/e2e/session_driving'
import { createSession, launchSignedIn } from '../../web/e2e/signed_in'
import { launchFloor } from '../floor_window'
import { describeStill, measureStill, pidsOfApp, type StillCpu } from './still_cpu'

const APP_PROCESSES = /^(?:korth|korth-bench-flo|WebKitWebProces|WebKitNetworkPr)$/
// What the start and the reply left behind settles first: the collections that follow a reply
// still ran 10 s after it.
const SETTLE_MS = 30_000

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms))
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')
const pct = (v: number) => `${(v * 100).toFixed(3)} %`

/** Each process's share of a core (host, web, network), summed over its threads. */
function byProcess(still: StillCpu): Record<string, number> {
  const by: Record<string, number> = {}
  for (const [name, share] of still.threads) {
    const process = name.split('/')[0]
    by[process] = (by[process] ?? 0) + share
  }
  return by
}

export async function run(seconds: number, rounds: number): Promise<void> {
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'korth-bench-still-'))
  const project = path.join(scratch, 'project')
  mkdirSync(project, { recursive: true })
  writeFileSync(path.join(project, 'README.md'), '# Project\n')
  let korth: Awaited<ReturnType<typeof launchSignedIn>> | undefined
  let floor: Awaited<ReturnType<typeof launchFloor>> | undefined
  try {
    korth = await launchSignedIn({ cwd: project, env: { ...usersEngine } })
    const { driver } = korth.app
    const { id } = await createSession(korth.server, 'Still')
    await openSession(driver, id)
    await sendPrompt(korth.server, id, 'A short reply')
    await waitIdle(korth.server, id)
    // No field focused: the composer takes the focus when a session opens.
    await driver.executeScript('document.activeElement?.blur()')
    floor = await launchFloor()
    await sleep(SETTLE_MS)
    const korthPids = pidsOfApp(korth.app.runtimeDir, APP_PROCESSES)
    const floorPids = pidsOfApp(floor.runtimeDir, APP_PROCESSES)
    const focused = await driver.executeScript<string>('return document.activeElement?.tagName ?? ""')

    const loads = [load()]
    const korthRounds: StillCpu[] = []
    const floorRounds: StillCpu[] = []
    for (let round = 0; round < rounds; round++) {
      const f = await measureStill(floorPids, seconds)
      floorRounds.push(f)
      if (process.env.KORTH_BENCH_THREADS) console.error(describeStill(`floor, round ${round + 1}`, f))
      const k = await measureStill(korthPids, seconds)
      korthRounds.push(k)
      if (process.env.KORTH_BENCH_THREADS) console.error(describeStill(`Korth, round ${round + 1}`, k))
      loads.push(load())
    }

    const [k, f] = [median(korthRounds.map((r) => r.share)), median(floorRounds.map((r) => r.share))]
    const processes = (rounds: StillCpu[]) => {
      const all = rounds.map(byProcess)
      const names = [...new Set(all.flatMap((by) => Object.keys(by)))]
      return names.map((n) => `${n} ${pct(median(all.map((by) => by[n] ?? 0)))}`).join(', ')
    }
    console.log(`A still window, ${seconds} s untouched, ${rounds} rounds, the floor and Korth in turn (medians);`)
    console.log(`machine load average (1, 5, 15 min) at the start and after each round: ${loads.join(' | ')} (${os.cpus().length} cores)`)
    console.log(`  Korth (signed in, a session with a finished reply, focus on ${focused || 'nothing'}): ${pct(k)} of a core`)
    console.log(`    rounds: ${korthRounds.map((r) => pct(r.share)).join(', ')}; by process: ${processes(korthRounds)}`)
    console.log(`  the floor (bare window): ${pct(f)} of a core`)
    console.log(`    rounds: ${floorRounds.map((r) => pct(r.share)).join(', ')}; by process: ${processes(floorRounds)}`)
    console.log(`  ratio: ${(k / f).toFixed(2)}× the floor`)
  } finally {
    await floor?.close()
    await korth?.close()
    rmSync(scratch, { recursive: true, force: true })
  }
}
