// Turns anything thrown into the text the error page and error toasts show.

const SEPARATOR = `\n${'─'.repeat(40)}\nCaused by:\n`

type Data = Record<string, unknown>

/** JSON with two-space indentation; bigints as digit strings, a repeated object as "[Circular]". */
export function jsonForm(value: unknown): string {
  const seen = new WeakSet<object>()
  try {
    const text = JSON.stringify(
      value,
      (_key, v: unknown) => {
        if (typeof v === 'bigint') return v.toString()
        if (v !== null && typeof v === 'object') {
          if (seen.has(v)) return '[Circular]'
          seen.add(v)
        }
        return v
      },
      2,
    )
    if (text !== undefined) return text
  } catch {
    // falls through to the plain text form
  }
  return String(value)
}

function isObject(value: unknown): value is Data {
  return value !== null && typeof value === 'object'
}

function isNamedServerError(value: unknown): value is { name: string; data: Data } {
  return isObject(value) && 'name' in value && isObject(value.data)
}

const textOrJson = (v: unknown) => (typeof v === 'string' ? v : jsonForm(v))
const nonEmptyText = (v: unknown): v is string => typeof v === 'string' && v !== ''
const str = (v: unknown) => String(v)

const details: Record<string, (d: Data) => string> = {
  MCPFailed: (d) => `MCP server "${str(d.name)}" failed. Note, quenra does not support MCP authentication yet.`,
  ProviderAuthError: (d) =>
    `Provider authentication failed (${typeof d.providerID === 'string' ? d.providerID : 'unknown'}): ${textOrJson(d.message)}`,
  APIError: (d) => {
    const lines = [typeof d.message === 'string' ? d.message : 'API error']
    if (typeof d.statusCode === 'number') lines.push(`Status: ${d.statusCode}`)
    if (typeof d.isRetryable === 'boolean') lines.push(`Retryable: ${d.isRetryable}`)
    if (nonEmptyText(d.responseBody)) lines.push(`Response body:\n${d.responseBody}`)
    return lines.join('\n')
  },
  ProviderModelNotFoundError: (d) => {
    const lines = [`Model not found: ${str(d.providerID)}/${str(d.modelID)}`]
    if (Array.isArray(d.suggestions) && d.suggestions.length > 0) lines.push(`Did you mean: ${d.suggestions.join(', ')}`)
    lines.push('Check your config (quenra.json) provider/model names')
    return lines.join('\n')
  },
  ProviderInitError: (d) =>
    `Failed to initialize provider "${typeof d.providerID === 'string' ? d.providerID : 'unknown'}". Check credentials and configuration.`,
  ConfigJsonError: (d) => `Config file at ${str(d.path)} is not valid JSON(C)` + (nonEmptyText(d.message) ? `: ${d.message}` : ''),
  ConfigDirectoryTypoError: (d) =>
    `Directory "${str(d.dir)}" in ${str(d.path)} is not valid. Rename the directory to "${str(d.suggestion)}" or remove it. This is a common typo.`,
  ConfigFrontmatterError: (d) => `Failed to parse frontmatter in ${str(d.path)}:\n${str(d.message)}`,
  ConfigInvalidError: (d) => {
    const lines = [`Config file at ${str(d.path)} is invalid` + (nonEmptyText(d.message) ? `: ${d.message}` : '')]
    if (Array.isArray(d.issues)) {
      for (const issue of d.issues as { message?: unknown; path?: unknown }[]) {
        const path = Array.isArray(issue?.path) ? issue.path.join('.') : str(issue?.path)
        lines.push(`↳ ${str(issue?.message)} ${path}`)
      }
    }
    return lines.join('\n')
  },
}

function detailText(name: unknown, data: Data): string {
  const describe = typeof name === 'string' && Object.hasOwn(details, name) ? details[name] : undefined
  if (describe) return describe(data)
  return typeof data.message === 'string' ? data.message : jsonForm(data)
}

function formatAt(value: unknown, depth: number, parentMessage: string | undefined): string {
  const prefix = depth > 0 ? SEPARATOR : ''
  if (!value) return 'Unknown error'

  if (isNamedServerError(value)) {
    const detail = detailText(value.name, value.data)
    if (depth > 0 && detail === parentMessage) return ''
    return `${prefix}${String(value.name)}\n${detail}`
  }

  if (value instanceof Error) {
    const header = value.message ? `${value.name}: ${value.message}` : value.name
    const stack = typeof value.stack === 'string' ? value.stack.trim() : ''
    const duplicate = depth > 0 && value.message === parentMessage
    const pieces: string[] = []
    if (stack && stack.startsWith(header)) {
      if (duplicate) {
        const rest = stack.split('\n').slice(1).join('\n').trim()
        if (rest) pieces.push(rest)
      } else pieces.push(stack)
    } else if (stack) {
      pieces.push(duplicate ? stack : `${header}\n${stack}`)
    } else if (!duplicate) {
      pieces.push(header)
    }
    const out = pieces.map((p) => prefix + p)
    if ('cause' in value && value.cause !== undefined) {
      const cause = formatAt(value.cause, depth + 1, value.message)
      if (cause) out.push(cause)
    }
    return out.join('\n\n')
  }

  if (typeof value === 'string') {
    if (depth > 0 && value === parentMessage) return ''
    return prefix + value
  }

  return prefix + jsonForm(value)
}

export function formatError(error: unknown): string {
  return formatAt(error, 0, undefined)
}

/**
 * A failure in one line, for a toast or an inline error: the server's own message (the `message` in
 * the `data` of its decoded error), else an error's message, else a text thrown as it is. A failure
 * that says nothing of these gets `fallback`, the words its caller shows for such a failure, or
 * without one the failure's whole text form.
 */
export function failureMessage(failure: unknown, fallback?: string): string {
  const data = isObject(failure) ? failure.data : undefined
  if (isObject(data) && nonEmptyText(data.message)) return data.message
  if (failure instanceof Error && failure.message) return failure.message
  if (nonEmptyText(failure)) return failure
  return fallback ?? formatError(failure)
}
