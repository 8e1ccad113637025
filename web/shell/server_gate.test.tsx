import { render, screen } from '@solidjs/testing-library'
import { ErrorBoundary } from 'solid-js'
import { describe, expect, it, vi } from 'vitest'
import { formatError } from './format_error'
import { ServerGate, waitForServer } from './server_gate'

describe('server gate', () => {
  it('sends no host command when the host already said the server is ready, and asks the host otherwise', async () => {
    const invoke = vi.fn(async () => null)
    await waitForServer({ serverReady: true }, invoke)
    expect(invoke).not.toHaveBeenCalled()
    await expect(waitForServer({}, invoke)).resolves.toBe(true)
    expect(invoke).toHaveBeenCalledExactlyOnceWith('ensure_server_started')
  })

  it.each([
    ['an error text', 'Failed to get server status', 'Failed to get server status'],
    ['the server output', 'Failed to spawn ZELVO Server. Logs:\n[STDERR] boom', 'Failed to spawn ZELVO Server. Logs:\n[STDERR] boom'],
  ])('turns a rejection with %s into an error', async (_, text, message) => {
    const failure = waitForServer(undefined, () => Promise.reject(text))
    await expect(failure).rejects.toThrow(message)
    await expect(failure).rejects.toMatchObject({ cause: text })
    // What the error page shows: the host's text alone, with no stack of the page's code under it.
    expect(formatError(await failure.catch((e: unknown) => e))).toBe(`Error: ${message}`)
  })

  it('shows the start-up screen, then the children, or raises the failure to the error boundary', async () => {
    let release!: () => void
    const check = () => new Promise<true>((resolve) => (release = () => resolve(true)))
    render(() => <ServerGate check={check}>inside</ServerGate>)
    expect(screen.getByText('Starting server...')).toBeTruthy()
    release()
    expect(await screen.findByText('inside')).toBeTruthy()

    render(() => (
      <ErrorBoundary fallback={(e) => <p>error: {e.message}</p>}>
        <ServerGate check={() => Promise.reject(new Error('Failed to get server status'))}>never</ServerGate>
      </ErrorBoundary>
    ))
    expect(await screen.findByText('error: Failed to get server status')).toBeTruthy()
  })
})
