export interface RetryOptions {
  attempts?: number
  delay?: number
  factor?: number
  maxDelay?: number
  retryIf?: (failure: unknown) => boolean
}

// The texts other engines give for a lost connection, then the ones WebKitGTK (libsoup) gives:
// without the latter a start-up load in the desktop window would never be retried.
const networkErrorTexts = [
  'load failed',
  'network connection was lost',
  'network request failed',
  'failed to fetch',
  'econnreset',
  'econnrefused',
  'etimedout',
  'socket hang up',
  'could not connect',
  'connection terminated unexpectedly',
  'connection refused',
  'connection reset',
  'socket i/o timed out',
]

export function isNetworkError(failure: unknown): boolean {
  if (failure === undefined || failure === null || failure === '') return false
  const text = failure instanceof Error ? failure.message : typeof failure === 'object' ? '' : String(failure)
  const lower = text.toLowerCase()
  return networkErrorTexts.some((needle) => lower.includes(needle))
}

export async function withRetry<T>(action: () => Promise<T>, options: RetryOptions = {}): Promise<T> {
  const { attempts = 3, delay = 500, factor = 2, maxDelay = 10_000, retryIf = isNetworkError } = options
  let lastFailure: unknown
  for (let attempt = 0; attempt < attempts; attempt++) {
    try {
      return await action()
    } catch (failure) {
      lastFailure = failure
      if (attempt === attempts - 1 || !retryIf(failure)) throw failure
      await new Promise((resolve) => setTimeout(resolve, Math.min(delay * factor ** attempt, maxDelay)))
    }
  }
  throw lastFailure
}
