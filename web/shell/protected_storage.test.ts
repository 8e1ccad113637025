// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { memoryStorage } from './memory_storage'
import { protectedStorage, type SecretProtector } from './protected_storage'

// Stands in for the host's sealing: reversible, but never the clear text.
const sealing: SecretProtector = {
  protect: async (value) => JSON.stringify({ v: 1, c: Buffer.from(value).toString('base64') }),
  unprotect: async (stored) => {
    const parsed = JSON.parse(stored) as { v?: number; c?: string }
    if (parsed.v !== 1 || typeof parsed.c !== 'string') return { value: stored, protected: false }
    return { value: Buffer.from(parsed.c, 'base64').toString(), protected: true }
  },
}
const passThrough: SecretProtector = {
  protect: async (value) => value,
  unprotect: async (value) => ({ value, protected: false }),
}

// The host where the desktop's keyring is there but locked: nothing can be protected or unlocked.
const lockedKeyring: SecretProtector = {
  protect: async () => Promise.reject("The desktop's keyring did not give this app's key (locked)"),
  unprotect: async (stored) => {
    if (stored.startsWith('{"v":1')) return Promise.reject('no key')
    return { value: stored, protected: false }
  },
}

const TOKENS = '{"access":"a.b.c","refresh":"r-1"}'

beforeEach(() => {
  vi.restoreAllMocks()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

describe('protectedStorage', () => {
  it('writes only the protected form and reads the text back', async () => {
    const file = memoryStorage()
    const storage = protectedStorage(file, sealing)
    await storage.setItem('tokens', TOKENS)
    expect(file.items.get('tokens')).not.toContain('r-1')
    expect(await storage.getItem('tokens')).toBe(TOKENS)
    await storage.removeItem('tokens')
    expect(await storage.getItem('tokens')).toBeNull()
  })

  it('reads a value found in the clear and writes it back protected at once', async () => {
    const file = memoryStorage({ tokens: TOKENS })
    expect(await protectedStorage(file, sealing).getItem('tokens')).toBe(TOKENS)
    expect(file.items.get('tokens')).not.toContain('r-1')
    expect(file.flushes).toBe(1)
    expect(await sealing.unprotect(file.items.get('tokens')!)).toEqual({ value: TOKENS, protected: true })
  })

  it('leaves a clear value alone where the host has no secret service', async () => {
    const file = memoryStorage({ tokens: TOKENS })
    const setItem = vi.spyOn(file, 'setItem')
    expect(await protectedStorage(file, passThrough).getItem('tokens')).toBe(TOKENS)
    expect(setItem).not.toHaveBeenCalled()
  })

  it('answers nothing but keeps the stored value when it cannot be unlocked', async () => {
    const file = memoryStorage({ tokens: '{"v":1,"n":"x","c":"y"}' })
    const locked = { ...sealing, unprotect: async () => Promise.reject(new Error('no key')) }
    expect(await protectedStorage(file, locked).getItem('tokens')).toBeNull()
    expect(file.items.get('tokens')).toBe('{"v":1,"n":"x","c":"y"}')
    expect(console.error).toHaveBeenCalledWith('[Auth] The stored sign-in could not be unlocked', expect.any(Error))
  })

  it('keeps values for this run only, and none in the file, when the keyring gives no key', async () => {
    const older = '{"v":1,"n":"x","c":"y"}'
    const file = memoryStorage({ tokens: older })
    const storage = protectedStorage(file, lockedKeyring)
    await storage.setItem('tokens', TOKENS)
    await storage.setItem('challenge', '{"state":"s","verifier":"v"}')
    expect([...file.items.keys()]).toEqual([])
    expect(await storage.getItem('tokens')).toBe(TOKENS)
    expect(console.warn).toHaveBeenCalledTimes(1)
    expect(vi.mocked(console.warn).mock.calls[0][0]).toContain('kept in memory for this run only')

    await storage.removeItem('tokens')
    expect(await storage.getItem('tokens')).toBeNull()
    expect(await protectedStorage(file, lockedKeyring).getItem('challenge')).toBeNull()
  })

  it('takes a value found in the clear out of the file when the keyring gives no key', async () => {
    const file = memoryStorage({ tokens: TOKENS })
    const storage = protectedStorage(file, lockedKeyring)
    expect(await storage.getItem('tokens')).toBe(TOKENS)
    expect(file.items.has('tokens')).toBe(false)
    expect(file.flushes).toBe(1)
    expect(await storage.getItem('tokens')).toBe(TOKENS)
  })
})
