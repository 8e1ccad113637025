// vi.waitFor gives up after 1 s by default. A first render through the Markdown worker or the
// highlighter takes longer than that on a loaded machine (CI has two cores for every worker), and a
// wait that passes only on a quiet machine is luck. As with the test deadline, the bound is there to
// end a hang, not to time the code: a check that holds returns at once, so only a failure waits.
import { vi } from 'vitest'

const PATIENT_TIMEOUT_MS = 15_000
const waitFor = vi.waitFor.bind(vi)

vi.waitFor = ((callback, options) => {
  const given = typeof options === 'number' ? { timeout: options } : (options ?? {})
  return waitFor(callback, { ...given, timeout: given.timeout ?? PATIENT_TIMEOUT_MS })
}) as typeof vi.waitFor
