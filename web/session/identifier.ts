// Ids the page gives the messages and parts it creates, in the server's own format, so that an
// optimistic entry and the server's echo of it share one id: prefix, "_", 12 hex digits of time
// and counter, then 14 random base-62 characters.

export const identifierPrefixes = {
  session: 'ses',
  message: 'msg',
  permission: 'per',
  user: 'usr',
  part: 'prt',
  pty: 'pty',
} as const

export type IdentifierKind = keyof typeof identifierPrefixes

const ALPHABET = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'
const RANDOM_LENGTH = 14

let lastTimestamp = 0
let counter = 0

/** The 12 hex digits for a time and counter: the low 48 bits of now × 4096 + counter, or of its complement. */
export function timePart(now: number, count: number, descending: boolean): string {
  // 2^41 ms × 4096 needs more than the 53 bits a double holds exactly.
  let value = BigInt(now) * 4096n + BigInt(count)
  if (descending) value = ~value
  return BigInt.asUintN(48, value).toString(16).padStart(12, '0')
}

function randomBytes(count: number): Uint8Array {
  const bytes = new Uint8Array(count)
  if (globalThis.crypto?.getRandomValues) return globalThis.crypto.getRandomValues(bytes)
  for (let i = 0; i < count; i++) bytes[i] = Math.floor(Math.random() * 256)
  return bytes
}

function randomPart(): string {
  let text = ''
  for (const byte of randomBytes(RANDOM_LENGTH)) text += ALPHABET[byte % ALPHABET.length]
  return text
}

function create(kind: IdentifierKind, descending: boolean, now = Date.now()): string {
  const stamp = Math.floor(now)
  if (stamp !== lastTimestamp) {
    lastTimestamp = stamp
    counter = 0
  }
  counter += 1
  return `${identifierPrefixes[kind]}_${timePart(stamp, counter, descending)}${randomPart()}`
}

function generate(kind: IdentifierKind, descending: boolean, given?: string): string {
  if (given === undefined) return create(kind, descending)
  const prefix = identifierPrefixes[kind]
  if (!given.startsWith(prefix)) throw new Error(`ID ${given} does not start with ${prefix}`)
  return given
}

export const Identifier = {
  ascending: (kind: IdentifierKind, given?: string) => generate(kind, false, given),
  descending: (kind: IdentifierKind, given?: string) => generate(kind, true, given),
}
