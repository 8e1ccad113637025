import { formatError } from '../shell/format_error'

/** The message of a failed server call: the server's own message when it gave one. */
export function failureMessage(error: unknown): string {
  const data = (error as { data?: { message?: unknown } } | null)?.data
  if (typeof data?.message === 'string' && data.message) return data.message
  if (error instanceof Error && error.message) return error.message
  return formatError(error)
}
