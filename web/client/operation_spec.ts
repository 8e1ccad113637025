// How one server operation is written in the operation tables: its HTTP method, path template and
// which parameter keys go into the path, the query and the JSON body. The client tree is built from
// these descriptions.

export interface OperationSpec {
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

/** One operation; every operation outside the `global` group also takes `directory` in the query. */
export function op(method: OperationSpec['method'], path: string, keys: OperationKeys = {}, scoped = true): OperationSpec {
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
