// The CPU of an app standing still, to the nanosecond: each thread's time on a CPU from
// /proc/<pid>/task/<tid>/schedstat, sampled every 100 ms. /proc/<pid>/stat counts in clock ticks of
// 10 ms, and over 15 s one tick more or less in each of a few processes is already more than the
// 0.3 % of a core a still window may spend. The samples also give what woke the app and when: runs of
// work with less than 300 ms between them count as one burst (a health probe, the engine's memory
// checks), listed with the threads that spent most in it.
import { readdirSync, readFileSync } from 'node:fs'

const STEP_MS = 100
const BURST_GAP_MS = 300

export interface StillCpu {
  /** Share of a core over the window, all threads of the app's processes together. */
  share: number
  /** "process/thread name" and its share of a core, busiest first. */
  threads: [string, number][]
  /** Each burst: seconds into the window, its CPU in ms and its three busiest threads. */
  bursts: { at: number; ms: number; top: [string, number][] }[]
}

/** The pids of one app: the processes of the given names that carry its private XDG_RUNTIME_DIR. */
export function pidsOfApp(runtimeDir: string, names: RegExp): number[] {
  const pids: number[] = []
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`XDG_RUNTIME_DIR=${runtimeDir}`)) continue
      if (names.test(readFileSync(`/proc/${pid}/comm`, 'utf8').trim())) pids.push(Number(pid))
    } catch {
      // gone meanwhile
    }
  }
  return pids
}

/** Nanoseconds on a CPU of every live thread of the pids, by "pid/tid", with its "process/thread" name. */
function sample(pids: number[]): Map<string, { ns: number; name: string }> {
  const threads = new Map<string, { ns: number; name: string }>()
  for (const pid of pids) {
    try {
      const process = readFileSync(`/proc/${pid}/comm`, 'utf8').trim()
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        try {
          const ns = Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0])
          const name = readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim()
          threads.set(`${pid}/${tid}`, { ns, name: `${process}/${name}` })
        } catch {
          // the thread ended meanwhile
        }
      }
    } catch {
      // the process ended meanwhile
    }
  }
  return threads
}

/**
 * Samples the app for `seconds`. A thread born in the window counts from zero; one that ends in it
 * keeps what it had spent by the last sample before its end (at most 100 ms of its time is lost).
 */
export async function measureStill(pids: number[], seconds: number): Promise<StillCpu> {
  const first = sample(pids)
  const last = new Map(first)
  const byName = new Map<string, number>()
  const bursts: StillCpu['bursts'] = []
  let burst: { start: number; end: number; by: Map<string, number> } | undefined
  const started = Date.now()
  const closeBurst = () => {
    if (!burst) return
    const ms = [...burst.by.values()].reduce((a, b) => a + b, 0) / 1e6
    const top = [...burst.by].sort((a, b) => b[1] - a[1]).slice(0, 3)
    bursts.push({ at: burst.start / 1000, ms, top: top.map(([name, ns]) => [name, ns / 1e6]) })
    burst = undefined
  }
  while (Date.now() - started < seconds * 1000) {
    await new Promise((resolve) => setTimeout(resolve, STEP_MS))
    const now = Date.now() - started
    for (const [key, { ns, name }] of sample(pids)) {
      const spent = ns - (last.get(key)?.ns ?? 0)
      last.set(key, { ns, name })
      if (spent <= 0) continue
      byName.set(name, (byName.get(name) ?? 0) + spent)
      if (burst && now - burst.end > BURST_GAP_MS) closeBurst()
      burst ??= { start: now, end: now, by: new Map() }
      burst.end = now
      burst.by.set(name, (burst.by.get(name) ?? 0) + spent)
    }
  }
  closeBurst()
  const elapsed = (Date.now() - started) / 1000
  const total = [...byName.values()].reduce((a, b) => a + b, 0)
  return {
    share: total / 1e9 / elapsed,
    threads: [...byName].map(([name, ns]) => [name, ns / 1e9 / elapsed] as [string, number]).sort((a, b) => b[1] - a[1]),
    bursts,
  }
}

/** One line per burst and the busiest threads, for KORTH_BENCH_THREADS=1. */
export function describeStill(title: string, still: StillCpu): string {
  const pct = (v: number) => `${(v * 100).toFixed(3)} %`
  const lines = [`${title}: ${pct(still.share)} of a core`]
  lines.push(
    `  busiest threads: ${still.threads
      .slice(0, 8)
      .map(([name, v]) => `${name} ${pct(v)}`)
      .join(', ')}`,
  )
  for (const b of still.bursts)
    lines.push(`  at ${b.at.toFixed(1)} s: ${b.ms.toFixed(1)} ms (${b.top.map(([name, ms]) => `${name} ${ms.toFixed(1)}`).join(', ')})`)
  return lines.join('\n')
}
