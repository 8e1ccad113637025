// How one server operation is written in the operation tables: its HTTP method, path template,
// which parameter keys go into the path, the query and the JSON body, and the type of its answer.
// The client tree and its method types are built from these descriptions.

/** Key of the answer type; it exists only for the type checker, never at run time. */
declare const answerType: unique symbol

export interface OperationSpec<Answer = unknown> {
  readonly method: 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE'
  readonly path: string
  readonly pathKeys: readonly string[]
  readonly queryKeys: readonly string[]
  readonly bodyKeys: readonly string[]
  /** A parameter that is sent as the whole body instead of one member of it. */
  readonly wholeBody?: string
  /** Carries a JSON body even when no key is named (only `$body_` keys reach it). */
  readonly jsonBody?: boolean
  /** Reads a server-sent event stream instead of one answer. */
  readonly stream?: boolean
  /** What a call resolves with in `data`: the server's decoded answer, as the server sends it. */
  readonly [answerType]?: Answer
}

export interface OperationGroupSpec {
  readonly [name: string]: OperationSpec | OperationGroupSpec
}

export interface OperationKeys {
  path?: readonly string[]
  query?: readonly string[]
  body?: readonly string[]
  wholeBody?: string
  jsonBody?: boolean
}

/**
 * One operation; `Answer` is the type of its answer, left `unknown` where nothing in the page reads
 * it. Every operation outside the `global` group also takes `directory` in the query.
 */
export function op<Answer = unknown>(
  method: OperationSpec['method'],
  path: string,
  keys: OperationKeys = {},
  scoped = true,
): OperationSpec<Answer> {
  return {
    method,
    path,
    pathKeys: keys.path ?? [],
    queryKeys: scoped ? ['directory', ...(keys.query ?? [])] : [...(keys.query ?? [])],
    bodyKeys: keys.body ?? [],
    ...(keys.wholeBody ? { wholeBody: keys.wholeBody } : {}),
    ...(keys.jsonBody ? { jsonBody: true } : {}),
  }
}

export function isOperation(node: OperationSpec | OperationGroupSpec): node is OperationSpec {
  return typeof (node as OperationSpec).method === 'string' && typeof (node as OperationSpec).path === 'string'
}

/** Whether the operation sends a JSON body and so starts its headers with the JSON content type. */
export function carriesBody(spec: OperationSpec): boolean {
  return spec.bodyKeys.length > 0 || spec.wholeBody !== undefined || spec.jsonBody === true
}
