// The server client: a tree of operation groups built from the operation table, every operation a
// method that sorts one flat parameter object into path, query, headers and body and sends it
// through the hey-api fetch transport.
import { buildClientParams, createClient, type Client, type Config } from '@hey-api/client-fetch'
import { carriesBody, isOperation, type OperationGroupSpec, type OperationSpec } from './operation_spec'
import { operations } from './operations'
import { readEventStream } from './sse_reader'

export type Transport = Client

/** What requests go out through: the webview's own fetch, or the desktop platform's. */
export type ServerFetch = NonNullable<Config['fetch']>

export interface CallOptions {
  throwOnError?: boolean
  headers?: Record<string, string | null | undefined>
  signal?: AbortSignal
  /** Sends this one call through another transport. */
  client?: Transport
}

export interface CallResult<T = any> {
  data?: T
  error?: unknown
  request: Request
  response?: Response
}

export type Params = Record<string, unknown>
export type OperationMethod = <T = any>(parameters?: Params, options?: CallOptions) => Promise<CallResult<T>>
export type StreamMethod = (parameters?: Params, options?: CallOptions) => Promise<{ stream: AsyncGenerator<unknown> }>
export type GlobalOperationMethod = <T = any>(options?: CallOptions) => Promise<CallResult<T>>
export type GlobalStreamMethod = (options?: CallOptions) => Promise<{ stream: AsyncGenerator<unknown> }>

type GroupOf<G, Global extends boolean = false> = {
  readonly [K in keyof G]: G[K] extends OperationSpec
    ? G[K] extends { stream: true }
      ? Global extends true
        ? GlobalStreamMethod
        : StreamMethod
      : Global extends true
        ? GlobalOperationMethod
        : OperationMethod
    : GroupOf<G[K]>
} & { readonly client: Transport }

type Groups = { readonly [K in keyof typeof operations]: GroupOf<(typeof operations)[K], K extends 'global' ? true : false> }

/** Thrown by the wrapped fetch so that a failed fetch can be told apart from a failed answer. */
class FetchFailure {
  constructor(
    readonly cause: unknown,
    readonly request: Request,
  ) {}
}

let sharedDefault: Transport | undefined
function defaultTransport(): Transport {
  sharedDefault ??= createClient({ baseUrl: 'http://localhost:4096' })
  return sharedDefault
}

type Field = { in: 'path' | 'query'; key: string } | { in: 'body'; key: string }

function fieldsOf(spec: OperationSpec): { args: Field[] }[] {
  const args: Field[] = [
    ...spec.pathKeys.map((key) => ({ in: 'path' as const, key })),
    ...spec.queryKeys.map((key) => ({ in: 'query' as const, key })),
    ...spec.bodyKeys.map((key) => ({ in: 'body' as const, key })),
  ]
  return [{ args }]
}

/** Sorts a flat parameter object into the request's slots; undeclared keys without a slot prefix are dropped. */
export function slotParameters(spec: OperationSpec, parameters: Params | undefined) {
  // The whole-body key must become the body itself, so it is sorted on its own.
  const rest = { ...(parameters ?? {}) }
  const whole = spec.wholeBody ? rest[spec.wholeBody] : undefined
  if (spec.wholeBody) delete rest[spec.wholeBody]
  const slots = buildClientParams([rest], fieldsOf(spec)) as {
    path?: Params
    query?: Params
    headers?: Params
    body?: unknown
  }
  if (whole !== undefined) slots.body = whole
  return slots
}

async function callOperation(
  group: { client: Transport },
  spec: OperationSpec,
  parameters: Params | undefined,
  options: CallOptions = {},
): Promise<CallResult> {
  const { client: override, headers: callHeaders, ...overrides } = options
  const transport = override ?? group.client
  const slots = slotParameters(spec, parameters)
  const headers: Record<string, unknown> = {
    ...(carriesBody(spec) ? { 'Content-Type': 'application/json' } : {}),
    ...(callHeaders ?? {}),
    ...(slots.headers ?? {}),
  }
  const config = transport.getConfig() as Config & { throwOnError?: boolean }
  const throwOnError = overrides.throwOnError ?? config.throwOnError ?? false
  const realFetch: ServerFetch = config.fetch ?? ((request) => globalThis.fetch(request))
  const fetch: ServerFetch = async (request) => {
    try {
      return await realFetch(request)
    } catch (cause) {
      throw new FetchFailure(cause, request)
    }
  }
  try {
    const result = await transport.request({
      ...overrides,
      throwOnError,
      method: spec.method,
      url: spec.path,
      path: slots.path,
      query: slots.query,
      body: slots.body,
      headers: headers as Record<string, string>,
      fetch,
    } as never)
    return result as unknown as CallResult
  } catch (failure) {
    if (!(failure instanceof FetchFailure)) throw failure
    const error = failure.cause || {}
    if (throwOnError) throw error
    return { error, request: failure.request }
  }
}

function streamOperation(
  group: { client: Transport },
  spec: OperationSpec,
  parameters: Params | undefined,
  options: CallOptions = {},
): { stream: AsyncGenerator<unknown> } {
  const transport = options.client ?? group.client
  const config = transport.getConfig() as Config
  const slots = slotParameters(spec, parameters)
  const signal = options.signal ?? config.signal ?? undefined
  const url = transport.buildUrl({ ...config, url: spec.path, path: slots.path, query: slots.query } as never)
  const fetch: ServerFetch = config.fetch ?? ((request) => globalThis.fetch(request))
  const request = (lastEventId: string | undefined) => {
    const headers = new Headers(config.headers as HeadersInit)
    for (const [name, value] of Object.entries({ ...(options.headers ?? {}), ...(slots.headers ?? {}) })) {
      if (value === null) headers.delete(name)
      else if (value !== undefined) headers.set(name, String(value))
    }
    headers.delete('Content-Type')
    if (lastEventId !== undefined) headers.set('Last-Event-ID', lastEventId)
    return new Request(url, { method: 'GET', headers, redirect: 'follow', signal })
  }
  return { stream: readEventStream({ request, fetch, signal }) }
}

function buildGroup(spec: OperationGroupSpec, client: Transport, global: boolean): Record<string, unknown> {
  const group: Record<string, unknown> = { client }
  for (const [name, node] of Object.entries(spec)) {
    if (!isOperation(node)) {
      group[name] = buildGroup(node, client, false)
    } else if (node.stream) {
      group[name] = global
        ? async (options?: CallOptions) => streamOperation(group as { client: Transport }, node, undefined, options)
        : async (parameters?: Params, options?: CallOptions) => streamOperation(group as { client: Transport }, node, parameters, options)
    } else {
      group[name] = global
        ? (options?: CallOptions) => callOperation(group as { client: Transport }, node, undefined, options)
        : (parameters?: Params, options?: CallOptions) => callOperation(group as { client: Transport }, node, parameters, options)
    }
  }
  return group
}

const registry = new Map<string, QuenraClient>()

export interface QuenraClient extends Groups {}

export class QuenraClient {
  readonly client: Transport

  constructor(args: { client?: Transport; key?: string } = {}) {
    this.client = args.client ?? defaultTransport()
    for (const [name, spec] of Object.entries(operations)) {
      ;(this as unknown as Record<string, unknown>)[name] = buildGroup(spec, this.client, name === 'global')
    }
    registry.set(args.key ?? 'default', this)
  }

  /** The instance registered under the key (or "default"). */
  static instance(key = 'default'): QuenraClient {
    const found = registry.get(key)
    if (!found) throw new Error('No SDK client found. Create one with "new QuenraClient()" to fix this error.')
    return found
  }
}
