import { pluginInvoke } from './invoke'

// The host's HTTP service, step by step; the page builds a standard fetch on top of these.

export interface FetchRequest {
  method: string
  url: string
  headers: [string, string][]
  // Base64 of the body bytes, or null for none.
  data: string | null
}

export interface FetchResponse {
  status: number
  statusText: string
  url: string
  headers: [string, string][]
  rid: number
}

export interface BodyChunk {
  // Base64 of the next bytes; empty once `end` is set.
  data: string
  end: boolean
}

export const fetchRequest = (request: FetchRequest): Promise<number> => pluginInvoke('http', 'fetch', { clientConfig: request })

export const fetchSend = (rid: number): Promise<FetchResponse> => pluginInvoke('http', 'fetch_send', { rid })

export const fetchReadBody = (rid: number): Promise<BodyChunk> => pluginInvoke('http', 'fetch_read_body', { rid })

export const fetchCancel = (rid: number): Promise<void> => pluginInvoke('http', 'fetch_cancel', { rid })

export function bytesToBase64(bytes: Uint8Array): string {
  let text = ''
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000))
  return btoa(text)
}

type Base64Decoder = (data: string) => Uint8Array

export function base64ToBytes(data: string): Uint8Array {
  // The engine's own decoder where it has one: a 2 MB body in a third of the time of a loop over
  // atob's characters, whose code is still cold when the first long session opens.
  const fromBase64 = (Uint8Array as unknown as { fromBase64?: Base64Decoder }).fromBase64
  if (fromBase64) return fromBase64(data)
  const text = atob(data)
  const bytes = new Uint8Array(text.length)
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i)
  return bytes
}
