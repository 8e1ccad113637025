// The web engine's processes of a window under test and their memory, and the machine's load: what
// the real-estate benchmarks print beside their timings.
import { readdirSync, readFileSync } from 'node:fs'
import os from 'node:os'

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms))
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]

function pids(): number[] {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .map(Number)
}

const isWebProcess = (pid: number) => readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0].endsWith('/WebKitWebProcess')

/** The WebKit web processes whose environment holds `entry` ("NAME=value"). */
function webProcessesWith(entry: string): number[] {
  return pids().filter((pid) => {
    try {
      return isWebProcess(pid) && readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(entry)
    } catch {
      return false // gone meanwhile
    }
  })
}

/** The web processes of an app started with this XDG_DATA_HOME (the end-to-end harness gives each run its own). */
export const webProcesses = (dataHome: string) => webProcessesWith(`XDG_DATA_HOME=${dataHome}`)

/** The web processes on an X display (a window under test on a display of its own). */
export const webProcessesOnDisplay = (display: string) => webProcessesWith(`DISPLAY=${display}`)

/**
 * PSS in MiB of the processes together, the median of three samples a second apart, and each
 * process's share in the last sample (WebKit may start a second one, e.g. a prewarmed spare).
 */
export async function webPss(processes: () => number[]): Promise<{ mib: number; each: number[] }> {
  const samples: number[] = []
  let each: number[] = []
  for (let i = 0; i < 3; i++) {
    each = processes().map((pid) => {
      try {
        return Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0) / 1024
      } catch {
        return 0 // gone meanwhile
      }
    })
    samples.push(each.reduce((a, b) => a + b, 0))
    await sleep(1000)
  }
  return { mib: median(samples), each }
}

export const loadavg = () =>
  os
    .loadavg()
    .map((x) => x.toFixed(1))
    .join(' ')
