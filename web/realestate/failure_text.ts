// A failed request as one line for the user: the server's own message when it sent one.

export function failureText(error: unknown): string {
  if (error && typeof error === 'object') {
    const data = (error as { data?: { message?: unknown } }).data
    if (data && typeof data.message === 'string' && data.message) return data.message
    if (error instanceof Error && error.message) return error.message
    const message = (error as { message?: unknown }).message
    if (typeof message === 'string' && message) return message
    try {
      const text = JSON.stringify(error)
      if (text && text !== '{}') return text
    } catch {
      // falls through
    }
    return 'Máy chủ không trả lời được yêu cầu.'
  }
  if (typeof error === 'string' && error) return error
  return 'Máy chủ không trả lời được yêu cầu.'
}
