// The server client: a tree of operation groups built from the operation table, every operation a
// method that sorts one flat parameter object into path, query, headers and body and sends it
// through the hey-api fetch transport. Each method's answer has the type the table declares for it.
import { buildClientParams, createClient, type Client, type Config } from '@hey-api/client-fetch'
import { carriesBody, isOperation, type OperationGroupSpec, type OperationSpec } from './operation_table'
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

export interface CallResult<Answer> {
  data?: Answer
  error?: unknown
  request: Request
  response?: Response
}

export type Params = Record<string, unknown>
export type OperationMethod<Answer> = (parameters?: Params, options?: CallOptions) => Promise<CallResult<Answer>>
export type StreamMethod = (parameters?: Params, options?: CallOptions) => Promise<{ stream: AsyncGenerator<unknown> }>
export type GlobalOperationMethod<Answer> = (options?: CallOptions) => Promise<CallResult<Answer>>
export type GlobalStreamMethod = (options?: CallOptions) => Promise<{ stream: AsyncGenerator<unknown> }>

type MethodOf<S, Global extends boolean> = S extends { stream: true }
  ? Global extends true
    ? GlobalStreamMethod
    : StreamMethod
  : S extends OperationSpec<infer Answer>
    ? Global extends true
      ? GlobalOperationMethod<Answer>
      : OperationMethod<Answer>
    : never

type GroupOf<G, Global extends boolean = false> = {
  readonly [K in keyof G]: G[K] extends OperationSpec ? MethodOf<G[K], Global> : GroupOf<G[K]>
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
  // Slots that no key reached are left out of the result.
  const slots: Partial<ReturnType<typeof buildClientParams>> = buildClientParams([rest], fieldsOf(spec))
  if (whole !== undefined) slots.body = whole
  return slots
}

async function callOperation(
  groupTransport: Transport,
  spec: OperationSpec,
  parameters: Params | undefined,
  options: CallOptions = {},
): Promise<CallResult<unknown>> {
  const { client: override, headers: callHeaders, ...overrides } = options
  const transport = override ?? groupTransport
  const slots = slotParameters(spec, parameters)
  const headers: Record<string, unknown> = {
    ...(carriesBody(spec) ? { 'Content-Type': 'application/json' } : {}),
    ...(callHeaders ?? {}),
    ...(slots.headers ?? {}),
  }
  const config = transport.getConfig()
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
    return await transport.request({
      ...overrides,
      throwOnError,
      method: spec.method,
      url: spec.path,
      path: slots.path,
      query: slots.query,
      body: slots.body,
      headers,
      fetch,
    })
  } catch (failure) {
    if (!(failure instanceof FetchFailure)) throw failure
    const error = failure.cause || {}
    if (throwOnError) throw error
    return { error, request: failure.request }
  }
}

function streamOperation(
  groupTransport: Transport,
  spec: OperationSpec,
  parameters: Params | undefined,
  options: CallOptions = {},
): { stream: AsyncGenerator<unknown> } {
  const transport = options.client ?? groupTransport
  const config = transport.getConfig()
  const slots = slotParameters(spec, parameters)
  const signal = options.signal ?? config.signal ?? undefined
  const url = transport.buildUrl({ ...config, url: spec.path, path: slots.path, query: slots.query })
  const fetch: ServerFetch = config.fetch ?? ((request) => globalThis.fetch(request))
  const request = (lastEventId: string | undefined) => {
    const headers = new Headers(config.headers as HeadersInit)
    for (const [name, value] of Object.entries({ ...(options.headers ?? {}), ...(slots.headers ?? {}) })) {
      if (value === null) headers.delete(name)
      else if (value !== undefined) headers.set(name, String(value))
    }
    headers.delete('Content-Type')
    if (lastEventId !== undefined) headers.set('Last-Event-ID', lastEventId)
    // Kept out of the engine's cache: the server marks the stream only `no-cache`, so WebKit's
    // network process kept a copy of everything a stream carried, for as long as it stayed open
    // (15 MiB over one 2,000-word reply, each update carrying the whole text so far).
    return new Request(url, { method: 'GET', headers, redirect: 'follow', signal, cache: 'no-store' })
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
        ? async (options?: CallOptions) => streamOperation(client, node, undefined, options)
        : async (parameters?: Params, options?: CallOptions) => streamOperation(client, node, parameters, options)
    } else {
      group[name] = global
        ? (options?: CallOptions) => callOperation(client, node, undefined, options)
        : (parameters?: Params, options?: CallOptions) => callOperation(client, node, parameters, options)
    }
  }
  return group
}

/**
 * The whole tree on one transport. Here the answer types of the table are taken on trust: the
 * server's decoded JSON is handed on as the record the table names, without a check at run time.
 */
function buildGroups(client: Transport): Groups {
  const groups: Record<string, unknown> = {}
  for (const [name, spec] of Object.entries(operations)) groups[name] = buildGroup(spec, client, name === 'global')
  return groups as Groups
}

const registry = new Map<string, QuenraClient>()

export interface QuenraClient extends Groups {}

export class QuenraClient {
  readonly client: Transport

  constructor(args: { client?: Transport; key?: string } = {}) {
    this.client = args.client ?? defaultTransport()
    Object.assign(this, buildGroups(this.client))
    registry.set(args.key ?? 'default', this)
  }

  /** The instance registered under the key (or "default"). */
  static instance(key = 'default'): QuenraClient {
    const found = registry.get(key)
    if (!found) throw new Error('No SDK client found. Create one with "new QuenraClient()" to fix this error.')
    return found
  }
}
