import { describe, expect, it, vi } from 'vitest'
import { createDesktopFetch } from './desktop_fetch'
import { fakeServices } from './fake_services'

const enc = (s: string) => new TextEncoder().encode(s)

function setup() {
  const { services } = fakeServices()
  return { http: services.http, fetch: createDesktopFetch(services.http) }
}

describe('desktop fetch', () => {
  it('sends method, absolute URL, merged headers and body bytes; streams the answer', async () => {
    const { http, fetch } = setup()
    http.fetchSend.mockResolvedValue({
      status: 201,
      statusText: 'Created',
      url: 'http://127.0.0.1:4096/final',
      headers: [['x-a', '1']],
      rid: 9,
    })
    http.fetchReadBody
      .mockResolvedValueOnce({ data: enc('hel'), done: false })
      .mockResolvedValueOnce({ data: enc('lo'), done: false })
      .mockResolvedValueOnce({ data: new Uint8Array(), done: true })
    const res = await fetch('http://127.0.0.1:4096/x', { method: 'POST', body: 'hi', headers: { Authorization: 'Bearer t' } })
    const sent = http.fetch.mock.calls[0][0]
    expect({ ...sent, body: Array.from(sent.body!) }).toEqual({
      method: 'POST',
      url: 'http://127.0.0.1:4096/x',
      headers: [
        ['authorization', 'Bearer t'],
        ['content-type', 'text/plain;charset=UTF-8'],
      ],
      body: Array.from(enc('hi')),
    })
    expect([res.status, res.statusText, res.url, res.headers.get('x-a')]).toEqual([201, 'Created', 'http://127.0.0.1:4096/final', '1'])
    expect(await res.text()).toBe('hello')
    expect(http.fetchReadBody).toHaveBeenCalledWith(9)
  })

  it('keeps a content type that init names itself and sends an empty body as none', async () => {
    const { http, fetch } = setup()
    await fetch('http://127.0.0.1/a', { method: 'PUT', body: '', headers: [['Content-Type', 'application/json']] })
    const req = http.fetch.mock.calls[0][0]
    expect(req.headers).toEqual([['content-type', 'application/json']])
    expect(req.body).toBeNull()
  })

  it.each([101, 103, 204, 205, 304])('gives status %i no body', async (status) => {
    const { http, fetch } = setup()
    http.fetchSend.mockResolvedValue({ status, statusText: '', url: 'http://127.0.0.1/a', headers: [], rid: 2 })
    const res = await fetch('http://127.0.0.1/a')
    expect(res.status).toBe(status)
    expect(res.body).toBeNull()
    expect(http.fetchReadBody).not.toHaveBeenCalled()
  })

  it('rejects with "Request cancelled" when aborted before the call, and asks the host nothing', async () => {
    const { http, fetch } = setup()
    const ctl = new AbortController()
    ctl.abort()
    await expect(fetch('http://127.0.0.1/a', { signal: ctl.signal })).rejects.toThrow('Request cancelled')
    expect(http.fetch).not.toHaveBeenCalled()
  })

  it('cancels the host request when aborted while waiting for the answer', async () => {
    const { http, fetch } = setup()
    const ctl = new AbortController()
    http.fetch.mockResolvedValue(7)
    http.fetchSend.mockImplementation(() => new Promise(() => {}))
    const pending = fetch('http://127.0.0.1/a', { signal: ctl.signal })
    await vi.waitFor(() => expect(http.fetchSend).toHaveBeenCalled())
    ctl.abort()
    await expect(pending).rejects.toThrow('Request cancelled')
    expect(http.fetchCancel).toHaveBeenCalledWith(7)
  })

  it('cancels when the signal fires while the request is being handed over', async () => {
    const { http, fetch } = setup()
    const ctl = new AbortController()
    http.fetch.mockImplementation(async () => {
      ctl.abort()
      return 5
    })
    await expect(fetch('http://127.0.0.1/a', { signal: ctl.signal })).rejects.toThrow('Request cancelled')
    expect(http.fetchCancel).toHaveBeenCalledWith(5)
    expect(http.fetchSend).not.toHaveBeenCalled()
  })

  it('errors the stream with "Request cancelled" when aborted mid-body, and cancels on the host', async () => {
    const { http, fetch } = setup()
    const ctl = new AbortController()
    http.fetch.mockResolvedValue(3)
    http.fetchReadBody.mockResolvedValueOnce({ data: enc('part'), done: false }).mockImplementation(() => new Promise(() => {}))
    const res = await fetch('http://127.0.0.1/a', { signal: ctl.signal })
    const reader = res.body!.getReader()
    expect(new TextDecoder().decode((await reader.read()).value)).toBe('part')
    const next = reader.read()
    ctl.abort()
    await expect(next).rejects.toThrow('Request cancelled')
    expect(http.fetchCancel).toHaveBeenCalledWith(3)
  })

  it('ends the stream with a read failure as it is', async () => {
    const { http, fetch } = setup()
    http.fetchReadBody.mockRejectedValue('connection reset')
    const res = await fetch('http://127.0.0.1/a')
    await expect(res.text()).rejects.toBe('connection reset')
  })

  it('rejects with the service failure, e.g. a URL outside the scope', async () => {
    const { http, fetch } = setup()
    http.fetch.mockRejectedValue('url not allowed on the configured scope: ftp://x/')
    await expect(fetch('ftp://x/')).rejects.toBe('url not allowed on the configured scope: ftp://x/')
  })
})
