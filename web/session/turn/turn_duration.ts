// A turn's running time as the status row writes it: "4.2s", "38s", "1m, 5.4s", "2m, 0s".
import { Duration } from 'luxon'

export function formatTurnDuration(start: number, end: number, locale?: string): string {
  const seconds = Math.max(0, end - start) / 1000
  let duration = Duration.fromObject({ seconds }, locale ? { locale } : undefined)
  if (seconds > 60) duration = duration.shiftTo('minutes', 'seconds')
  return duration.normalize().toHuman({
    notation: 'compact',
    unitDisplay: 'narrow',
    compactDisplay: 'short',
    showZeros: false,
  } as Parameters<Duration['toHuman']>[0])
}
